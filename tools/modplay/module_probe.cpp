// The MOD header: a 20-byte title, 15 or 31 sample records of 30 bytes (22-byte name,
// big-endian word length, finetune, volume, loop start and loop length), the song length,
// one spare byte, 128 order entries and, in the 31-sample layout, a 4-byte signature.
#include "module_probe.h"

#include <algorithm>
#include <string_view>

#include "music/tables.h"

namespace modplay {
namespace {

constexpr size_t kTitleBytes = 20;
constexpr size_t kSampleRecordBytes = 30;
constexpr size_t kOrderEntries = 128;
constexpr size_t kPatternBytes4 = 64 * 4 * 4;  // a 4-channel pattern

std::string Printable(std::span<const uint8_t> bytes) {
  std::string text;
  for (uint8_t c : bytes) {
    if (c == 0) break;
    text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::optional<ModuleSummary> Summarise(std::span<const uint8_t> bytes, int slots, int channels) {
  const size_t orders_at = kTitleBytes + slots * kSampleRecordBytes;
  const size_t header_bytes = orders_at + 2 + kOrderEntries + (slots == 31 ? 4 : 0);
  if (bytes.size() < header_bytes) return std::nullopt;
  ModuleSummary summary;
  summary.title = Printable(bytes.first(kTitleBytes));
  summary.channels = channels;
  summary.sample_slots = slots;
  for (int i = 0; i < slots; ++i) {
    const uint8_t* record = bytes.data() + kTitleBytes + i * kSampleRecordBytes;
    const int length_words = record[22] << 8 | record[23];
    if (length_words > 0) ++summary.samples_used;
    if (slots == 15 && record[25] > 64) return std::nullopt;  // a volume no tracker writes
  }
  summary.song_length = bytes[orders_at];
  int highest = 0;
  for (size_t i = 0; i < kOrderEntries; ++i) {
    highest = std::max<int>(highest, bytes[orders_at + 2 + i]);
  }
  summary.patterns = highest + 1;
  if (slots == 15) {
    // Without a signature only plausibility tells: a song length the format allows, order
    // values in range and at least one whole pattern after the header.
    if (summary.song_length < 1 || summary.song_length > 128 || highest > 127) return std::nullopt;
    if (bytes.size() < header_bytes + kPatternBytes4) return std::nullopt;
    summary.layout = "15 samples";
  }
  return summary;
}

}  // namespace

std::optional<ModuleSummary> ProbeModule(std::span<const uint8_t> bytes) {
  constexpr size_t kSignatureAt = kTitleBytes + 31 * kSampleRecordBytes + 2 + kOrderEntries;
  if (bytes.size() >= kSignatureAt + 4) {
    const std::string_view tag(reinterpret_cast<const char*>(bytes.data() + kSignatureAt), 4);
    // The player's own signatures: a file it reads as 15 samples is summarised as such.
    for (const music::ModuleSignature& signature : music::ModuleSignatures) {
      if (tag != std::string_view(signature.text, 4)) continue;
      std::optional<ModuleSummary> summary = Summarise(bytes, 31, signature.channel_count);
      if (summary) summary->layout = std::string(tag);
      return summary;
    }
  }
  return Summarise(bytes, 15, 4);
}

}  // namespace modplay
