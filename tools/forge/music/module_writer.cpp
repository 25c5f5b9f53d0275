// Serialises a Module into the MOD file layout: title, sample records (lengths in words;
// loops in words for 31 samples, in bytes for 15), song length, order list, signature,
// patterns of 64 rows, then the sample bytes. All numbers big-endian.
#include "forge/music/module_writer.h"

#include <algorithm>

namespace forge {

const std::array<uint16_t, kNoteCount> kNotePeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

namespace {

void PutText(std::vector<uint8_t>& out, std::string_view text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

void PutWord(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

std::string CheckModule(const Module& module) {
  const bool short_layout = module.signature.empty();
  const int expected = ChannelsOfSignature(module.signature);
  if (expected == 0) return "unknown signature \"" + module.signature + "\"";
  if (module.channels != expected) return "channel count does not match the signature";
  const size_t slots = short_layout ? 15 : 31;
  if (module.samples.size() > slots) return "too many samples for the layout";
  if (module.orders.empty() || module.orders.size() > 128) return "order list needs 1..128 entries";
  for (uint8_t order : module.orders) {
    if (order >= module.patterns.size()) return "order entry names a missing pattern";
  }
  if (module.patterns.empty() || module.patterns.size() > 128) return "needs 1..128 patterns";
  for (const Pattern& pattern : module.patterns) {
    if (pattern.channels != module.channels) return "pattern channel count differs";
    for (const Cell& cell : pattern.cells) {
      if (cell.sample > slots || cell.period > 0xFFF || cell.effect > 15)
        return "cell out of range";
    }
  }
  for (const ModuleSample& sample : module.samples) {
    const std::string who = "sample \"" + sample.name + "\": ";
    // The player keeps byte lengths in 16 bits and reads samples of one or two words as
    // empty (without consuming their bytes), so neither may occur.
    if (sample.data.size() % 2 != 0 || sample.data.size() > 0xFFFE ||
        (sample.data.size() > 0 && sample.data.size() <= 4))
      return who + "length must be even, 6..65,534 bytes or empty";
    if (sample.volume > 64 || sample.finetune > 15) return who + "volume or finetune out of range";
    if (sample.loop_length > 2) {
      if (sample.loop_start + sample.loop_length > sample.data.size())
        return who + "loop reaches past the end";
      if (!short_layout && (sample.loop_start % 2 != 0 || sample.loop_length % 2 != 0))
        return who + "loop must be whole words";
      if (short_layout && (sample.loop_start > 0xFFFF || sample.loop_length > 0xFFFF))
        return who + "loop beyond the 15-sample layout's byte counts";
    }
  }
  return "";
}

}  // namespace

int ChannelsOfSignature(std::string_view signature) {
  if (signature.empty() || signature == "M.K." || signature == "FLT4") return 4;
  if (signature == "6CHN") return 6;
  if (signature == "8CHN" || signature == "OCTA") return 8;
  return 0;
}

std::vector<uint8_t> WriteModule(const Module& module, std::string& error) {
  error = CheckModule(module);
  if (!error.empty()) return {};
  const bool short_layout = module.signature.empty();
  const size_t slots = short_layout ? 15 : 31;
  std::vector<uint8_t> out;
  PutText(out, module.title, 20);
  for (size_t i = 0; i < slots; ++i) {
    const ModuleSample empty{};
    const ModuleSample& sample = i < module.samples.size() ? module.samples[i] : empty;
    PutText(out, sample.name, 22);
    PutWord(out, static_cast<uint32_t>(sample.data.size() / 2));
    out.push_back(sample.finetune);
    out.push_back(sample.volume);
    const bool looped = sample.loop_length > 2;
    const uint32_t unit = short_layout ? 1 : 2;
    // An unlooped sample is stored the usual way: loop start 0, loop length one word.
    PutWord(out, looped ? sample.loop_start / unit : 0);
    PutWord(out, looped ? sample.loop_length / unit : (short_layout ? 0 : 1));
  }
  out.push_back(static_cast<uint8_t>(module.orders.size()));
  out.push_back(short_layout ? 120 : 127);  // restart byte, as trackers of the time wrote it
  for (size_t i = 0; i < 128; ++i) out.push_back(i < module.orders.size() ? module.orders[i] : 0);
  if (!short_layout) PutText(out, module.signature, 4);
  // Patterns up to the highest order entry are stored; later ones are never reachable.
  const size_t stored = *std::max_element(module.orders.begin(), module.orders.end()) + 1u;
  for (size_t p = 0; p < stored; ++p) {
    for (const Cell& cell : module.patterns[p].cells) {
      out.push_back(static_cast<uint8_t>((cell.sample & 0xF0) | (cell.period >> 8)));
      out.push_back(static_cast<uint8_t>(cell.period));
      out.push_back(static_cast<uint8_t>((cell.sample & 0x0F) << 4 | cell.effect));
      out.push_back(cell.param);
    }
  }
  for (const ModuleSample& sample : module.samples) {
    for (int8_t value : sample.data) out.push_back(static_cast<uint8_t>(value));
  }
  return out;
}

}  // namespace forge
