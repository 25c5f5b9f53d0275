// The show's texts name one group and one crew: every credits table (the green logo's,
// the particle lines', the China girl's) names the group the pictures show and each crew
// member under roles that member holds, and the greetings go to other groups, never to
// the crew.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "forge/pictures/pictures.h"
#include "parts/china_girl_part.h"
#include "parts/green_logo.h"
#include "parts/group_greetings_part.h"
#include "parts/text_scroller_part.h"
#include "parts/water_part.h"
#include "parts/worm_part.h"

namespace {

struct Member {
  std::string_view handle;
  std::set<std::string_view> roles;  // the role words the credits may give this member
};

const Member kCrew[] = {
    {"VOLTMOUSE", {"CODE", "PROGRAMMING", "GUS", "PLAYER", "DRIVER", "MOSAIC", "PICTURE"}},
    {"KESTREL DRIFT", {"CODE", "PROGRAMMING", "3D", "TORUS", "WATER", "FLAG"}},
    {"PALE HERON", {"GRAPHICS", "PIXEL", "TESTING"}},
    {"OWLGLASS", {"GRAPHICS", "FONTS", "LOGOS"}},
    {"TUNDRA FUNK", {"MUSIC", "TESTING", "TRACKING"}},
    {"CHROME OYSTER", {"MUSIC", "SAMPLES", "ORGANISING"}},
};

// The text of a line without its centring marks and padding.
std::string Bare(std::string_view line) {
  std::string out;
  for (char ch : line) out += ch == '~' ? ' ' : ch;
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// The crew member the line names, or nullptr.
const Member* Named(std::string_view line) {
  for (const Member& m : kCrew) {
    if (line.find(m.handle) != std::string_view::npos) return &m;
  }
  return nullptr;
}

// The words of a role heading: "CODE/3D", "SAMPLES & SOUND", "GRAPHICS BY".
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char ch : text) {
    if (ch >= 'A' && ch <= 'Z') {
      word += ch;
    } else if (ch >= '0' && ch <= '9') {
      word += ch;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Every role word of `heading` that names a role at all is one the member holds.
void ExpectHolds(const Member& m, std::string_view heading, const std::string& where) {
  static const std::set<std::string_view> kFiller = {"BY",    "AND",  "SOUND",  "ART",  "MATHS",
                                                     "TILES", "SNOW", "WAVING", "STORE"};
  for (const std::string& word : Words(heading)) {
    if (kFiller.count(word) != 0) continue;
    EXPECT_EQ(m.roles.count(word), 1u) << where << ": " << m.handle << " credited for " << word;
  }
}

void ExpectNamesGroupAndCrew(const std::vector<std::string>& lines, const char* table) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  EXPECT_NE(all.find(forge::pictures::kGroup), std::string::npos) << table;
  for (const Member& m : kCrew) {
    EXPECT_NE(all.find(m.handle), std::string::npos) << table << " omits " << m.handle;
  }
}

template <size_t N>
std::vector<std::string> BareLines(const std::array<std::string_view, N>& table) {
  std::vector<std::string> lines;
  for (std::string_view line : table) lines.push_back(Bare(line));
  return lines;
}

TEST(Credits, TheGreenLogoCreditsEveryMemberForTheirOwnRoles) {
  const std::vector<std::string> lines = BareLines(Credits);
  ExpectNamesGroupAndCrew(lines, "green logo");
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t dots = lines[i].find("..");
    if (dots == std::string::npos || lines[i].back() == '.') continue;
    // "ROLE.......HANDLE": the name after the dots is a crew member's.
    const std::string name = lines[i].substr(lines[i].find_last_of('.') + 1);
    const Member* m = Named(name);
    ASSERT_NE(m, nullptr) << "line " << i + 1 << " credits " << name << ", not of the crew";
    EXPECT_EQ(name, m->handle) << "line " << i + 1;
    ExpectHolds(*m, lines[i].substr(0, dots), "green logo line " + std::to_string(i + 1));
  }
}

TEST(Credits, TheParticleLinesCreditTheSameCrewUnderTheirRoles) {
  const std::vector<std::string> lines = BareLines(ParticleTextLines);
  ExpectNamesGroupAndCrew(lines, "particle lines");
  // "<ROLE> BY" opens a credit; the handles in the two lines after it hold that role.
  int credits = 0;
  for (size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i].size() < 3 || lines[i].substr(lines[i].size() - 3) != " BY") continue;
    ++credits;
    for (size_t k = i + 1; k <= i + 2; ++k) {
      if (const Member* m = Named(lines[k])) {
        ExpectHolds(*m, lines[i], "particle line " + std::to_string(k + 1));
      }
    }
  }
  EXPECT_GE(credits, 3);
}

TEST(Credits, TheChinaGirlCreditsListTheSameCrewAndRoles) {
  const std::vector<std::string> lines = BareLines(CreditLines);
  ExpectNamesGroupAndCrew(lines, "China girl");
  // The roll call after "MEMBERS:" gives each member once, each followed by the roles.
  size_t i = 0;
  while (i < lines.size() && lines[i] != "MEMBERS:") ++i;
  ASSERT_LT(i, lines.size());
  std::set<std::string_view> called;
  for (++i; i + 1 < lines.size() && !lines[i].empty(); i += 2) {
    const Member* m = Named(lines[i]);
    if (m == nullptr) break;
    EXPECT_EQ(lines[i], m->handle);
    called.insert(m->handle);
    ExpectHolds(*m, lines[i + 1], "China girl line " + std::to_string(i + 2));
  }
  EXPECT_EQ(called.size(), std::size(kCrew));
  // Above the roll call, a heading's handles hold that heading's role.
  std::string heading;
  for (size_t k = 0; k < lines.size() && lines[k] != "MEMBERS:"; ++k) {
    const Member* m = Named(lines[k]);
    if (m == nullptr) {
      heading = lines[k];
    } else if (heading != "A DEMO BY" && heading != "DESIGN & IDEAS") {
      ExpectHolds(*m, heading, "China girl line " + std::to_string(k + 1));
    }
  }
}

TEST(Credits, GreetingsGoToOtherGroupsNeverToTheCrew) {
  std::vector<std::string> greetings;
  for (std::string_view line : WormGreetings) greetings.push_back(Bare(line));
  for (std::string_view line : WaterTextLines) greetings.push_back(Bare(line));
  std::string running;
  for (std::string_view s : GreetingScrollText) running += s;
  greetings.push_back(running.substr(running.find(':', 24) + 1));
  for (const std::string& line : greetings) {
    EXPECT_EQ(Named(line), nullptr) << line;
    EXPECT_EQ(line.find(forge::pictures::kGroup), std::string::npos) << line;
  }
}

}  // namespace
