// The command line of quirn: what the viewer asked for, checked and turned into plain
// values (times in virtual picoseconds), and the text of --help.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/cost_profile.h"

namespace host {

// The picture size of a recording: a fixed size every frame is scaled to (nearest
// neighbour), or the scanline size of the frames themselves.
struct RecordSize {
  bool native = false;
  int width = 1600;  // 320 x 5: whole-number factors for the 320x200 modes (5 across, 6 down)
  int height = 1200;
};

// H.264's trade between encoding speed and file size (.mp4 only; the picture's quality is
// held by a constant rate factor in each): fast about 3x the size of small.
enum class RecordQuality { kFast, kBalanced, kSmall };

// How the window presents frames: the newest complete frame at each host refresh with vsync
// (never tears, never holds the virtual clock back), or each VGA frame as soon as it is
// complete, without vsync, for variable-refresh displays.
enum class PresentMode { kHost, kVga };
// The picture's shape: the 4:3 of a monitor of the time, or square pixels.
enum class Aspect { kFourThree, kSquare };
// How scan-out pixels become window pixels.
enum class Filter { kSharp, kNearest, kCrt };

struct Options {
  bool help = false;
  bool version = false;  // --version
  bool headless = false;
  std::optional<std::filesystem::path> frames_dir;
  std::vector<int64_t> at_ps;  // --at, sorted, without repeats
  uint64_t every = 0;          // --every; 0 when not asked for
  std::optional<std::filesystem::path> timeline_file;
  std::optional<std::filesystem::path> wav_file;     // --wav: the card's output
  std::optional<std::filesystem::path> record_file;  // --record: .mp4 or .mkv
  RecordSize record_size;
  RecordQuality record_quality = RecordQuality::kFast;
  int record_fps = 0;               // --record-fps: 0 keeps each VGA frame (70.086 Hz in Mode X)
  int from_part = 0;                // --from: the part's order (1 ...); 0 from power-on
  std::optional<int64_t> until_ps;  // --until: the run stops at this virtual time
  std::vector<int64_t> keys_ps;     // --keys, in the order given
  std::optional<int> clock_s;       // --clock as seconds since midnight
  pc::CostProfileId profile = pc::CostProfileId::k486;
  int scale = 3;          // --scale N: window N x the base size, the picture in whole multiples
  bool scale_fit = true;  // --scale fit (the default): the picture fills the window at any size
  bool fullscreen = false;
  PresentMode present = PresentMode::kHost;
  Aspect aspect = Aspect::kFourThree;
  Filter filter = Filter::kSharp;
  int audio_latency_ms = 40;       // --audio-latency: the sound device's buffering
  std::optional<bool> gus_filter;  // --gus-filter on|off; unset: see GusFilterForListening
};

// The card's analogue low-pass is on for listening (the window's sound, .mp4 recordings) and
// off for lossless outputs (--wav, .mkv) unless asked for.
bool GusFilterForListening(const Options& options);
bool GusFilterForLossless(const Options& options);

struct ParseResult {
  Options options;
  std::string error;  // one line, starting with "quirn: ", when the command line is bad
  bool ok() const { return error.empty(); }
};

constexpr int kMinScale = 1;
constexpr int kMaxScale = 16;
constexpr int kMinAudioLatencyMs = 10;
constexpr int kMaxAudioLatencyMs = 500;
constexpr int kMinRecordSide = 16;
constexpr int kMaxRecordSide = 7680;

// Parses the arguments after the program name. Values follow their option as the next
// argument or after '=' (--scale 2, --scale=2).
ParseResult ParseOptions(std::span<const std::string_view> arguments);

// A decimal number of seconds ("2", "0.5", ".25") as picoseconds; nullopt when it is not
// one (signs, exponents, empty, or beyond a million seconds).
std::optional<int64_t> ParseSeconds(std::string_view text);
// "native" or "WxH" within kMinRecordSide..kMaxRecordSide.
std::optional<RecordSize> ParseRecordSize(std::string_view text);
// A part by its order ("5") or its procedure name, case-insensitive, with or without the
// "Part" ending ("WormPart", "worm"); the part's order, or nullopt.
std::optional<int> ParsePart(std::string_view text);
// "HH:MM:SS" as seconds since midnight.
std::optional<int> ParseClock(std::string_view text);

// Two names equal but for ASCII case, as DOS and the part names on the command line compare.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// "quirn 0.1.0": the --version line.
std::string VersionText();

// The --help text: one line per option.
std::string HelpText();

}  // namespace host
