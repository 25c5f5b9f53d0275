// Command-line parsing: a table of options, each with the one-line help and the handler that
// checks its value, then the rules that tie options together.
#include "host/cli/options.h"

#include <algorithm>
#include <cctype>

#include "driver/part_sequence.h"
#include "pc/time.h"

namespace host {
namespace {

// Turns the argument list into an Options value or one error line, and builds the help text from
// the same table. ParseOptions walks the arguments, looks each name up in kOptionEntries and hands
// the value to that row's handler, which checks it and writes its field or returns an error text
// for ParseOptions to prefix. Only after the last argument does CheckCombination apply the rules
// that span several options, so the order on the command line does not matter to them. Parsing
// stops at the first error, and whatever was stored until then stays in the result.
constexpr int64_t kMaxSeconds = 1'000'000;
constexpr int kFractionDigits = 12;  // picoseconds

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// Returns an error text (without the program name) or an empty string.
using Handler = std::string (*)(std::string_view value, Options& options);

// Plain decimal digits only: a sign, a space or an empty text gives nullopt. The limit of nine
// characters keeps the result at 999,999,999 or less, so the handlers can cast it to int without
// overflow; leading zeros count towards the nine.
std::optional<uint64_t> ParseCount(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// Appends to out and does not clear it, so a repeated --at or --keys adds to the earlier list.
// Items before a bad one have already been pushed when the error is returned.
std::string ParseTimeList(std::string_view value, std::vector<int64_t>& out) {
  if (value.empty()) return "expected a list of virtual seconds, got ''";
  size_t begin = 0;
  // The test is <= so that an empty last item is still looked at: "2," has size 2, begin becomes 2
  // after the comma, and the empty item is refused as a bad time. After the final item comma
  // equals the size, so begin passes it and the loop ends.
  while (begin <= value.size()) {
    const size_t comma = std::min(value.find(',', begin), value.size());
    const std::string_view item = value.substr(begin, comma - begin);
    const std::optional<int64_t> time_ps = ParseSeconds(item);
    if (!time_ps) {
      // ParseSeconds refuses every sign, so a leading minus is singled out here only to give a
      // clearer message.
      if (!item.empty() && item.front() == '-') return "negative time " + Quoted(item);
      return "bad time " + Quoted(item) + " (virtual seconds, such as 2 or 0.5)";
    }
    out.push_back(*time_ps);
    begin = comma + 1;
  }
  return {};
}

std::string OnHelp(std::string_view, Options& options) {
  options.help = true;
  return {};
}
std::string OnVersion(std::string_view, Options& options) {
  options.version = true;
  return {};
}
std::string OnHeadless(std::string_view, Options& options) {
  options.headless = true;
  return {};
}
std::string OnFullscreen(std::string_view, Options& options) {
  options.fullscreen = true;
  return {};
}
std::string OnFrames(std::string_view value, Options& options) {
  // An empty path must not be stored: CheckCombination only asks whether frames_dir holds a value,
  // so it would count as given.
  if (value.empty()) return "expected a directory";
  options.frames_dir = std::filesystem::path(value);
  return {};
}
std::string OnTimeline(std::string_view value, Options& options) {
  if (value.empty()) return "expected a file name";
  options.timeline_file = std::filesystem::path(value);
  return {};
}
std::string OnWav(std::string_view value, Options& options) {
  if (value.empty()) return "expected a file name";
  options.wav_file = std::filesystem::path(value);
  return {};
}
std::string OnRecord(std::string_view value, Options& options) {
  if (value.empty()) return "expected a file name (.mp4 or .mkv)";
  options.record_file = std::filesystem::path(value);
  return {};
}
std::string OnRecordSize(std::string_view value, Options& options) {
  const std::optional<RecordSize> size = ParseRecordSize(value);
  if (!size) {
    return "expected WxH (each " + std::to_string(kMinRecordSide) + " to " +
           std::to_string(kMaxRecordSide) + ") or native, got " + Quoted(value);
  }
  options.record_size = *size;
  return {};
}
std::string OnRecordQuality(std::string_view value, Options& options) {
  if (value == "fast") {
    options.record_quality = RecordQuality::kFast;
  } else if (value == "balanced") {
    options.record_quality = RecordQuality::kBalanced;
  } else if (value == "small") {
    options.record_quality = RecordQuality::kSmall;
  } else {
    return "expected fast, balanced or small, got " + Quoted(value);
  }
  return {};
}
std::string OnRecordFps(std::string_view value, Options& options) {
  const std::optional<uint64_t> fps = ParseCount(value);
  // 0 is refused because record_fps uses it to mean that no rate was asked for and each VGA frame
  // is kept.
  if (!fps || *fps < 1 || *fps > 240)
    return "expected frames per second 1 to 240, got " + Quoted(value);
  options.record_fps = static_cast<int>(*fps);
  return {};
}
std::string OnFrom(std::string_view value, Options& options) {
  const std::optional<int> order = ParsePart(value);
  if (!order) {
    // The message is built from PartSequence(), the same list ParsePart searches, so the names and
    // the upper number follow that list when it changes.
    const std::span<const PartEntry> parts = PartSequence();
    std::string names;
    for (const PartEntry& part : parts)
      names += (names.empty() ? "" : ", ") + std::string(part.name);
    return "expected a part number from 1 to " + std::to_string(parts.size()) +
           " or a part's name (" + names + "), got " + Quoted(value);
  }
  options.from_part = *order;
  return {};
}
std::string OnUntil(std::string_view value, Options& options) {
  const std::optional<int64_t> time_ps = ParseSeconds(value);
  if (!time_ps) return "bad time " + Quoted(value) + " (virtual seconds, such as 2 or 0.5)";
  options.until_ps = *time_ps;
  return {};
}
std::string OnAt(std::string_view value, Options& options) {
  return ParseTimeList(value, options.at_ps);
}
// Unlike --at, this list is not sorted or stripped of repeats later; the times stay as typed.
std::string OnKeys(std::string_view value, Options& options) {
  return ParseTimeList(value, options.keys_ps);
}
std::string OnEvery(std::string_view value, Options& options) {
  const std::optional<uint64_t> count = ParseCount(value);
  // 0 is refused because CheckCombination reads every == 0 as the option being absent.
  if (!count || *count < 1)
    return "expected a whole number of frames from 1 up, got " + Quoted(value);
  options.every = *count;
  return {};
}
std::string OnClock(std::string_view value, Options& options) {
  const std::optional<int> clock_s = ParseClock(value);
  if (!clock_s) return "expected a time of day HH:MM:SS, got " + Quoted(value);
  options.clock_s = *clock_s;
  return {};
}
std::string OnMachine(std::string_view value, Options& options) {
  const std::optional<pc::CostProfileId> profile = pc::CostProfileByName(value);
  // The names are looked up by pc::CostProfileByName but spelled out by hand here and in the
  // option table, so a new profile needs both texts changed.
  if (!profile) return "expected 486, isa or instant, got " + Quoted(value);
  options.profile = *profile;
  return {};
}
std::string OnScale(std::string_view value, Options& options) {
  if (value == "fit") {
    // Leaves scale at its earlier value, while a number sets scale and clears scale_fit. With both
    // forms on one command line the last one therefore decides the mode: "--scale fit --scale 2"
    // ends with scale 2 and scale_fit false.
    options.scale_fit = true;
    return {};
  }
  const std::optional<uint64_t> scale = ParseCount(value);
  if (!scale || *scale < static_cast<uint64_t>(kMinScale) ||
      *scale > static_cast<uint64_t>(kMaxScale)) {
    return "expected fit or a whole number from " + std::to_string(kMinScale) + " to " +
           std::to_string(kMaxScale) + ", got " + Quoted(value);
  }
  options.scale = static_cast<int>(*scale);
  options.scale_fit = false;
  return {};
}
std::string OnPresent(std::string_view value, Options& options) {
  if (value == "host") {
    options.present = PresentMode::kHost;
  } else if (value == "vga") {
    options.present = PresentMode::kVga;
  } else {
    return "expected host or vga, got " + Quoted(value);
  }
  return {};
}
std::string OnAspect(std::string_view value, Options& options) {
  if (value == "4:3") {
    options.aspect = Aspect::kFourThree;
  } else if (value == "square") {
    options.aspect = Aspect::kSquare;
  } else {
    return "expected 4:3 or square, got " + Quoted(value);
  }
  return {};
}
std::string OnFilter(std::string_view value, Options& options) {
  if (value == "sharp") {
    options.filter = Filter::kSharp;
  } else if (value == "nearest") {
    options.filter = Filter::kNearest;
  } else if (value == "crt") {
    options.filter = Filter::kCrt;
  } else {
    return "expected sharp, nearest or crt, got " + Quoted(value);
  }
  return {};
}
std::string OnAudioLatency(std::string_view value, Options& options) {
  const std::optional<uint64_t> ms = ParseCount(value);
  if (!ms || *ms < static_cast<uint64_t>(kMinAudioLatencyMs) ||
      *ms > static_cast<uint64_t>(kMaxAudioLatencyMs)) {
    return "expected milliseconds from " + std::to_string(kMinAudioLatencyMs) + " to " +
           std::to_string(kMaxAudioLatencyMs) + ", got " + Quoted(value);
  }
  options.audio_latency_ms = static_cast<int>(*ms);
  return {};
}
// The field is an optional, so an explicit "off" remains distinct from no option at all; the two
// GusFilterFor functions depend on that difference.
std::string OnGusFilter(std::string_view value, Options& options) {
  if (value == "on") {
    options.gus_filter = true;
  } else if (value == "off") {
    options.gus_filter = false;
  } else {
    return "expected on or off, got " + Quoted(value);
  }
  return {};
}

// One row of the command line. ParseOptions and HelpText both read it, and an empty value_name is
// what makes an option a flag: it then refuses "=value", leaves the next argument alone and is
// listed without a placeholder.
struct OptionEntry {
  std::string_view name;
  std::string_view value_name;  // empty for a flag
  std::string_view help;
  Handler handler;
};

// The rows appear in --help in this order. A new option needs a handler defined above and a row
// here; the parsing loop needs no change.
constexpr OptionEntry kOptionEntries[] = {
    {"--headless", "", "run without a window or sound, as fast as the host allows", OnHeadless},
    {"--frames", "DIR", "write PNG snapshots into DIR (with --at or --every)", OnFrames},
    {"--at", "T,...", "snapshot the frame on screen at these virtual seconds (at-T.png)", OnAt},
    {"--every", "N", "snapshot every Nth frame: 0, N, 2N ... (frame-NNNNNN.png)", OnEvery},
    {"--timeline", "FILE", "write the parts, transitions and modules with their times as JSON",
     OnTimeline},
    {"--wav", "FILE", "write the music as a 48 kHz 16-bit stereo WAV file", OnWav},
    {"--record", "FILE",
     "record the show as a video: .mp4 (H.264 + AAC) or .mkv (lossless FFV1 + FLAC)", OnRecord},
    {"--record-size", "WxH|native",
     "the recording's picture size (default 1600x1200, nearest neighbour; native: unscaled)",
     OnRecordSize},
    {"--record-fps", "N",
     "the recording's frame rate: each frame is the picture on screen at its time (default: "
     "every VGA frame)",
     OnRecordFps},
    {"--record-quality", "fast|balanced|small",
     "H.264's speed against file size, at the same picture quality (default fast)",
     OnRecordQuality},
    {"--from", "N|NAME", "start watching at part N (1 ...) or the part of that name", OnFrom},
    {"--until", "T", "stop the run at virtual second T", OnUntil},
    {"--keys", "T,...", "press a key (Space) at these virtual seconds", OnKeys},
    {"--clock", "HH:MM:SS",
     "the DOS time of day at power-on (headless: 12:00:00, window: local time)", OnClock},
    {"--machine", "486|isa|instant", "the speed of the virtual PC's buses (default 486)",
     OnMachine},
    {"--scale", "N|fit",
     "N: a window of N x 320 by N x 240, the picture in whole multiples; fit (default): "
     "the picture fills the window",
     OnScale},
    {"--aspect", "4:3|square", "the picture's shape (default 4:3, as on a monitor)", OnAspect},
    {"--filter", "sharp|nearest|crt",
     "sharp bilinear (default), plain nearest neighbour, or scanlines and a mask", OnFilter},
    {"--present", "host|vga",
     "host (default): the newest frame at each refresh, with vsync; vga: each frame when "
     "complete, for variable-refresh displays",
     OnPresent},
    {"--fullscreen", "", "start in fullscreen (Alt+Enter or F11 toggles)", OnFullscreen},
    {"--audio-latency", "MS", "the sound device's buffering in milliseconds (default 40)",
     OnAudioLatency},
    {"--gus-filter", "on|off",
     "the card's analogue low-pass (default on for the window and .mp4, off for --wav and .mkv)",
     OnGusFilter},
    {"--help", "", "show this list and exit (also -h)", OnHelp},
    {"--version", "", "show the program's version and exit", OnVersion},
};

// Matches the whole name, with case, so abbreviations are unknown options. The pointer refers to
// the constant table and stays valid for the program's life.
const OptionEntry* FindOption(std::string_view name) {
  for (const OptionEntry& entry : kOptionEntries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// Runs once all handlers have succeeded, and returns the first broken rule without the program
// name. It must not assume that at_ps is in order, since ParseOptions sorts it afterwards.
std::string CheckCombination(const Options& options) {
  if (!options.at_ps.empty() && !options.frames_dir) return "--at needs --frames DIR";
  if (options.every > 0 && !options.frames_dir) return "--every needs --frames DIR";
  if (options.frames_dir && options.at_ps.empty() && options.every == 0) {
    return "--frames needs --at T,... or --every N";
  }
  // Options keeps no mark of whether --record-size was typed, so the size is compared with a
  // default-constructed one. "native" is stored as true, 0, 0 and thus differs; a typed 1600x1200
  // looks the same as no option.
  const RecordSize default_size;
  const bool size_given = options.record_size.native != default_size.native ||
                          options.record_size.width != default_size.width ||
                          options.record_size.height != default_size.height;
  if (size_given && !options.record_file) return "--record-size needs --record FILE";
  if (options.record_fps != 0 && !options.record_file) return "--record-fps needs --record FILE";
  if (options.record_quality != RecordQuality::kFast && !options.record_file) {
    return "--record-quality needs --record FILE";
  }
  // ParseSeconds accepts 0, which is a valid time for --at and --keys, so the stricter rule for
  // --until is applied here.
  if (options.until_ps && *options.until_ps == 0) return "--until needs a time after 0";
  if (options.until_ps && !options.at_ps.empty()) {
    // Checking the latest time is enough, and max_element finds it in the still unsorted list.
    const int64_t last_ps = *std::max_element(options.at_ps.begin(), options.at_ps.end());
    // An equal time is refused too: with --until 5, a snapshot at 5 is an error and one at 4.999
    // passes.
    if (last_ps >= *options.until_ps) {
      char text[128];
      std::snprintf(text, sizeof text, "--at %.3f is not before --until %.3f: the run ends first",
                    static_cast<double>(last_ps) / 1e12,
                    static_cast<double>(*options.until_ps) / 1e12);
      return text;
    }
  }
  return {};
}

// "WxH" side: digits only, within the limits.
std::optional<int> ParseSide(std::string_view text) {
  const std::optional<uint64_t> side = ParseCount(text);
  if (!side || *side < static_cast<uint64_t>(kMinRecordSide) ||
      *side > static_cast<uint64_t>(kMaxRecordSide)) {
    return std::nullopt;
  }
  return static_cast<int>(*side);
}

}  // namespace

// Splits at the first lower-case x, so "1600x1200" gives 1600 and 1200. In "10x20x30" the second
// side would be "20x30", which fails the digit check. For "native" width and height are 0, so
// callers must look at native before using them.
std::optional<RecordSize> ParseRecordSize(std::string_view text) {
  if (text == "native") return RecordSize{true, 0, 0};
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<int> width = ParseSide(text.substr(0, x));
  const std::optional<int> height = ParseSide(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return RecordSize{false, *width, *height};
}

// A text that ParseCount accepts is treated as a number and never tried as a name: with 12 parts,
// "13" gives nullopt at once. Names are then tried in sequence order and the first match wins.
std::optional<int> ParsePart(std::string_view text) {
  const std::span<const PartEntry> parts = PartSequence();
  if (const std::optional<uint64_t> number = ParseCount(text)) {
    if (*number >= 1 && *number <= parts.size()) return static_cast<int>(*number);
    return std::nullopt;
  }
  constexpr std::string_view kEnding = "Part";
  for (const PartEntry& part : parts) {
    const std::string_view name = part.name;
    // Cuts the four letters of the ending, so "WormPart" also answers to "worm". A name without
    // the ending is compared as it stands, and the ending itself is matched with case.
    const std::string_view short_name =
        name.ends_with(kEnding) ? name.substr(0, name.size() - kEnding.size()) : name;
    if (SameNameIgnoringCase(text, name) || SameNameIgnoringCase(text, short_name)) {
      return part.order;
    }
  }
  return std::nullopt;
}

// Works in integers throughout, so no binary rounding enters the time. Either side of the point
// may be missing, but not both: "2." and ".25" are accepted, "." and "" are not.
std::optional<int64_t> ParseSeconds(std::string_view text) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  int64_t seconds = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    // Testing after each digit keeps the next multiplication small however long the text is. It
    // also bounds the result: a million seconds is 10^18 ps, well inside int64_t.
    if (seconds > kMaxSeconds) return std::nullopt;
  }
  int64_t fraction_ps = 0;
  int64_t digit_ps = pc::kPsPerSecond;
  for (size_t i = 0; i < fraction.size(); ++i) {
    const char c = fraction[i];
    if (c < '0' || c > '9') return std::nullopt;
    // Digits beyond the picosecond are checked but do not count.
    if (i < static_cast<size_t>(kFractionDigits)) {
      // digit_ps is the worth of the current digit. For "0.25" it goes from 10^12 to 10^11, adding
      // 2 x 10^11, then to 10^10, adding 5 x 10^10: 250,000,000,000 ps. The twelfth digit is worth
      // exactly 1 ps.
      digit_ps /= 10;
      fraction_ps += (c - '0') * digit_ps;
    }
  }
  return seconds * pc::kPsPerSecond + fraction_ps;
}

// Needs all three fields, each of one or two digits, so "7:05:00" is accepted and gives 7 x 3600 +
// 5 x 60 = 25500. The largest result is 86399.
std::optional<int> ParseClock(std::string_view text) {
  int fields[3] = {0, 0, 0};
  size_t begin = 0;
  for (int i = 0; i < 3; ++i) {
    // The last field takes everything that is left, so a third colon ends up inside it and is
    // refused by the length or digit check.
    const size_t end = i < 2 ? text.find(':', begin) : text.size();
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view field = text.substr(begin, end - begin);
    if (field.empty() || field.size() > 2) return std::nullopt;
    for (char c : field) {
      if (c < '0' || c > '9') return std::nullopt;
      fields[i] = fields[i] * 10 + (c - '0');
    }
    begin = end + 1;
  }
  if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59) return std::nullopt;
  return fields[0] * 3600 + fields[1] * 60 + fields[2];
}

// value_or supplies the default only when --gus-filter was not given; an explicit on or off wins
// here and in GusFilterForLossless alike.
bool GusFilterForListening(const Options& options) {
  return options.gus_filter.value_or(true);
}

bool GusFilterForLossless(const Options& options) {
  return options.gus_filter.value_or(false);
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values other than EOF, which a plain char can hold for
    // bytes above 127; hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string VersionText() {
  return std::string("quirn ") + QUIRN_VERSION + "\n";
}

// On failure error is set and options holds only what was read so far, so callers must test ok()
// first. A later single-valued option replaces an earlier one.
ParseResult ParseOptions(std::span<const std::string_view> arguments) {
  ParseResult result;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view name = arguments[i];
    if (name == "-h") name = "--help";
    std::optional<std::string_view> inline_value;
    // Splits at the first '=', so a value may contain further ones. For "--scale=2" equals is 7:
    // the value "2" has to be taken before name is cut to "--scale". "--wav=" still counts as
    // having a value, an empty one, which the handler then refuses.
    if (const size_t equals = name.find('='); name.starts_with("--") && equals != name.npos) {
      inline_value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const OptionEntry* entry = FindOption(name);
    if (entry == nullptr) {
      result.error = name.starts_with("-") ? "quirn: unknown option " + Quoted(name)
                                           : "quirn: unexpected argument " + Quoted(name);
      return result;
    }
    std::string_view value;
    if (entry->value_name.empty()) {
      if (inline_value) {
        result.error = "quirn: " + std::string(name) + " takes no value";
        return result;
      }
    } else if (inline_value) {
      value = *inline_value;
    } else if (i + 1 < arguments.size()) {
      // Takes the next argument whatever it looks like, even with a leading dash, and advances i
      // so that it is not parsed as an option. This is how "--at -1" reaches the message about
      // negative times.
      value = arguments[++i];
    } else {
      result.error =
          "quirn: " + std::string(name) + " needs a value (" + std::string(entry->value_name) + ")";
      return result;
    }
    if (std::string error = entry->handler(value, result.options); !error.empty()) {
      result.error = "quirn: " + std::string(name) + ": " + error;
      return result;
    }
  }
  // A request for help or the version skips the combination rules, so "--help --every 5" succeeds.
  // Errors from the loop have already returned by now, and at_ps stays unsorted on this path.
  if (result.options.help || result.options.version) return result;
  if (std::string error = CheckCombination(result.options); !error.empty()) {
    result.error = "quirn: " + error;
    return result;
  }
  std::vector<int64_t>& at_ps = result.options.at_ps;
  // unique only removes neighbours that are equal, so the sort has to come first. "--at 2,0.5,2"
  // ends as 0.5 and 2.
  std::sort(at_ps.begin(), at_ps.end());
  at_ps.erase(std::unique(at_ps.begin(), at_ps.end()), at_ps.end());
  return result;
}

std::string HelpText() {
  std::string text =
      "usage: quirn [options]\n"
      "Plays the show in a window; with --headless, runs it without one.\n\n";
  // The width of the widest left column. Flags are counted with the separating space too, so width
  // is never less than any left text and the unsigned subtraction below cannot wrap; at least two
  // spaces precede each help text.
  size_t width = 0;
  for (const OptionEntry& entry : kOptionEntries) {
    width = std::max(width, entry.name.size() + 1 + entry.value_name.size());
  }
  for (const OptionEntry& entry : kOptionEntries) {
    std::string left = std::string(entry.name);
    if (!entry.value_name.empty()) left += " " + std::string(entry.value_name);
    text +=
        "  " + left + std::string(width + 2 - left.size(), ' ') + std::string(entry.help) + "\n";
  }
  // The window's own keys; every other key goes to the demo (most parts end on any key).
  text +=
      "\nkeys in the window (the demo never sees them):\n"
      "  Tab (held)        fast-forward at 8x, silent\n"
      "  P, Pause          pause and go on\n"
      "  Page Down/Up      the next / previous part (the show runs there unseen from power-on)\n"
      "  Home              the show from the start\n"
      "  F1                on-screen display: part, time, pacing, the music's pattern\n"
      "  F12               save the frame on screen as quirn-NNNN.png\n"
      "  F11, Alt+Enter    fullscreen on and off\n"
      "  Ctrl+Q            quit\n";
  return text;
}

}  // namespace host
