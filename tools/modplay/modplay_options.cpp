// quirn-modplay's options: one positional module file and a few valued options, given as
// "--name value" or "--name=value".
#include "modplay_options.h"

#include "host/cli/options.h"

namespace modplay {
namespace {

// The quotes keep an empty or blank value visible in a message: an empty one shows as ''. The view
// is copied into a string first so that + can join it.
std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

}  // namespace

// One pass from left to right that stops at the first problem. A repeated option overwrites its
// earlier value, while a second module file is an error.
ModplayParse ParseModplayOptions(std::span<const std::string_view> arguments) {
  ModplayParse result;
  ModplayOptions& options = result.options;
  bool have_file = false;
  // Returns a copy of the result, so a caller can leave with "return fail(...)". Options read
  // before the error stay set in it; check ok() before using them.
  auto fail = [&result](const std::string& text) {
    result.error = "quirn-modplay: " + text;
    return result;
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view name = arguments[i];
    // A lone "-" counts as a file name. A module whose name starts with a dash needs a path in
    // front, such as ./-song.mod.
    if (!name.starts_with("-") || name == "-") {
      if (have_file) return fail("more than one module file (" + Quoted(name) + ")");
      options.module_file = std::filesystem::path(name);
      have_file = true;
      continue;
    }
    std::optional<std::string_view> value;
    // Only the first "=" splits, so "--wav=a=b.wav" names the file a=b.wav. "--wav=" yields a
    // value that is present but empty, unlike plain "--wav", which takes the next argument.
    if (const size_t equals = name.find('='); equals != name.npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    if (name == "--help" || name == "-h") {
      if (value) return fail(std::string(name) + " takes no value");
      // Parsing goes on after this, so a later bad option still turns the help request into an
      // error.
      options.help = true;
      continue;
    }
    if (name == "--keep-load") {
      if (value) return fail(std::string(name) + " takes no value");
      options.keep_load = true;
      continue;
    }
    // Unknown names are refused before a value is looked for, so they never swallow the next
    // argument. A new valued option must be added here and in the chain below.
    if (name != "--wav" && name != "--ticks" && name != "--seconds" && name != "--machine" &&
        name != "--rate") {
      return fail("unknown option " + Quoted(name));
    }
    if (!value) {
      if (i + 1 >= arguments.size()) return fail(std::string(name) + " needs a value");
      // Advancing i keeps the loop from reading the value again as an option or file. It is taken
      // even with a leading dash: "--wav --help" sets the output file to "--help".
      value = arguments[++i];
    }
    if (name == "--wav" || name == "--ticks") {
      if (value->empty()) return fail(std::string(name) + ": expected a file name");
      (name == "--wav" ? options.wav_file : options.ticks_file) = std::filesystem::path(*value);
    } else if (name == "--seconds") {
      const std::optional<int64_t> length_ps = host::ParseSeconds(*value);
      if (!length_ps || *length_ps <= 0) {
        return fail("--seconds: expected a length in seconds above 0, got " + Quoted(*value));
      }
      options.length_ps = *length_ps;
    } else if (name == "--rate") {
      if (*value == "card") {
        options.wav_rate_hz = kCardRate;
      } else if (*value == "44100" || *value == "48000") {
        options.wav_rate_hz = *value == "44100" ? 44'100 : 48'000;
      } else {
        return fail("--rate: expected card, 44100 or 48000, got " + Quoted(*value));
      }
    } else {
      // Only --machine can reach this branch, because the name check above let through just five
      // names.
      const std::optional<pc::CostProfileId> profile = pc::CostProfileByName(*value);
      if (!profile) return fail("--machine: expected 486, isa or instant, got " + Quoted(*value));
      options.profile = *profile;
    }
  }
  // Help needs no module file.
  if (!options.help && !have_file) return fail("no module file given (see --help)");
  return result;
}

std::string ModplayHelpText() {
  return "usage: quirn-modplay [options] FILE.mod\n"
         "Plays a MOD file through the show's music player on the virtual sound card.\n\n"
         "  --wav OUT.wav       render to a 16-bit stereo WAV file, as fast as possible\n"
         "  --rate card|44100|48000  the WAV file's rate (default card): card writes the very\n"
         "                      frames the card's DAC produced, at its own rate (617,400 Hz /\n"
         "                      active voices: 30,870 Hz for the player's 20), stated in the\n"
         "                      header; 44100 or 48000 converts them with a band-limited\n"
         "                      (polyphase, flat to 13 kHz) resampler\n"
         "  --seconds N         play N seconds, the last half second fading out (default: the\n"
         "                      order list once, then the player's one-second fade-out)\n"
         "  --keep-load         start the output with the virtual loading time (silence)\n"
         "                      instead of at the song's first tick\n"
         "  --ticks OUT.tsv     write the sequencer state at every song tick\n"
         "  --machine 486|isa|instant  the speed of the virtual PC's buses (default 486)\n"
         "  --help              show this text and exit\n\n"
         "Played on a terminal, the playing pattern is shown with a level meter per channel.\n"
         "Keys: Space pauses, Left and Right go to the previous and next order, q quits.\n"
         "Ctrl+C (or SIGTERM, SIGHUP) stops the run: no output file is written, an existing\n"
         "one is left as it was, and the exit code is 128 + the signal's number.\n"
         "Output files appear only when complete (written under a temporary name, then renamed).\n";
}

}  // namespace modplay
