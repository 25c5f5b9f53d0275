// The greeting text of GroupGreetingsPart: a heading, the groups greeted, a closing line
// and the blank string that lets the last characters run off the screen.
#include "parts/group_greetings_part.h"

const std::array<std::string_view, kGreetingStringCount> GreetingScrollText = {{
    "HERE ARE OUR GREETINGS: ",
    "LUMENFOLD SENDS LOVE: ",
    "SILENT KETTLE, ORCHID DYNAMO, COPPER PIGEON, ",
    "FROST BEACON, HOLLOW PYLON AND COBALT WREN. ",
    "SEE YOU AT THE NEXT PARTY! ",
    "               ",
}};
