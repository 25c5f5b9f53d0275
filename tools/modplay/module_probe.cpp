// The MOD header: a 20-byte title, 15 or 31 sample records of 30 bytes (22-byte name,
// big-endian word length, finetune, volume, loop start and loop length), the song length,
// one spare byte, 128 order entries and, in the 31-sample layout, a 4-byte signature.
#include "module_probe.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "music/tables.h"

namespace modplay {
namespace {

constexpr size_t kTitleBytes = 20;
constexpr size_t kSampleRecordBytes = 30;
constexpr size_t kOrderEntries = 128;
constexpr size_t kPatternBytes4 = 64 * 4 * 4;  // a 4-channel pattern
constexpr size_t kSignatureAt = kTitleBytes + 31 * kSampleRecordBytes + 2 + kOrderEntries;
constexpr int kMaxFinetune = 15;
constexpr int kMaxVolume = 64;

std::string Printable(std::span<const uint8_t> bytes) {
  std::string text;
  for (uint8_t c : bytes) {
    if (c == 0) break;
    text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Text: printable characters and line breaks only. A module's order list and patterns
// always hold zero bytes (unused order entries, empty cells).
bool LooksLikeText(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t c) {
    return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t' || c == '\f';
  });
}

std::optional<ModuleSummary> Summarise(std::span<const uint8_t> bytes, int slots, int channels) {
  const size_t orders_at = kTitleBytes + slots * kSampleRecordBytes;
  const size_t header_bytes = orders_at + 2 + kOrderEntries + (slots == 31 ? 4 : 0);
  if (bytes.size() < header_bytes) return std::nullopt;
  ModuleSummary summary;
  summary.title = Printable(bytes.first(kTitleBytes));
  summary.channels = channels;
  summary.sample_slots = slots;
  uint64_t sample_bytes = 0;
  for (int i = 0; i < slots; ++i) {
    const uint8_t* record = bytes.data() + kTitleBytes + i * kSampleRecordBytes;
    const int length_words = record[22] << 8 | record[23];
    if (length_words > 0) ++summary.samples_used;
    sample_bytes += 2u * static_cast<uint64_t>(length_words);
    // Without a signature only plausibility tells: every record's finetune and volume in
    // the range trackers write (text has printable characters there).
    if (slots == 15 && (record[24] > kMaxFinetune || record[25] > kMaxVolume)) return std::nullopt;
  }
  summary.song_length = bytes[orders_at];
  int highest = 0;
  for (size_t i = 0; i < kOrderEntries; ++i) {
    highest = std::max<int>(highest, bytes[orders_at + 2 + i]);
  }
  summary.patterns = std::min(highest, 127) + 1;  // the player clamps higher values
  summary.expected_bytes =
      header_bytes + static_cast<uint64_t>(summary.patterns) * 64 * 4 * channels + sample_bytes;
  if (slots == 15) {
    // A song length the format allows, order values in range and at least one whole
    // pattern after the header.
    if (summary.song_length < 1 || summary.song_length > 128 || highest > 127) return std::nullopt;
    if (bytes.size() < header_bytes + kPatternBytes4) return std::nullopt;
    const std::span<const uint8_t> header_and_pattern = bytes.first(header_bytes + kPatternBytes4);
    if (LooksLikeText(header_and_pattern)) return std::nullopt;
    // Every cell of the first pattern names one of the 15 samples or none.
    const std::span<const uint8_t> pattern = header_and_pattern.subspan(header_bytes);
    for (size_t cell = 0; cell < pattern.size(); cell += 4) {
      if (((pattern[cell] & 0xF0) | (pattern[cell + 2] >> 4)) > slots) return std::nullopt;
    }
    summary.layout = "15 samples";
  }
  return summary;
}

}  // namespace

bool IsOtherTrackerSignature(std::string_view tag) {
  if (tag.size() != 4) return false;
  for (std::string_view known : {"M!K!", "M&K!", "N.T.", "FLT8", "CD81", "CD61", "OKTA", "FA04",
                                 "FA06", "FA08", "NSMS", "LARD", "FEST", "EXO4", "EXO8"}) {
    if (tag == known) return true;
  }
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  // "TDZ1".."TDZ9", "1CHN".."9CHN" (the player's own 6CHN and 8CHN are found first),
  // "10CH".."32CH" and "10CN".."32CN".
  if (tag.starts_with("TDZ") && digit(tag[3])) return true;
  if (digit(tag[0]) && tag.substr(1) == "CHN") return true;
  return digit(tag[0]) && digit(tag[1]) && (tag.substr(2) == "CH" || tag.substr(2) == "CN");
}

ModuleProbe ProbeModule(std::span<const uint8_t> head) {
  ModuleProbe probe;
  if (head.size() >= kSignatureAt + 4) {
    const std::string_view tag(reinterpret_cast<const char*>(head.data() + kSignatureAt), 4);
    // The player's own signatures: a file it reads as 15 samples is summarised as such.
    for (const music::ModuleSignature& signature : music::ModuleSignatures) {
      if (tag != std::string_view(signature.text, 4)) continue;
      if (std::optional<ModuleSummary> summary = Summarise(head, 31, signature.channel_count)) {
        summary->layout = std::string(tag);
        probe.verdict = ModuleProbe::Verdict::kModule;
        probe.summary = *summary;
      }
      return probe;
    }
    if (IsOtherTrackerSignature(tag)) {
      probe.verdict = ModuleProbe::Verdict::kUnsupportedSignature;
      probe.signature = std::string(tag);
      return probe;
    }
  }
  if (std::optional<ModuleSummary> summary = Summarise(head, 15, 4)) {
    probe.verdict = ModuleProbe::Verdict::kModule;
    probe.summary = *summary;
  }
  return probe;
}

}  // namespace modplay
