// The module loader: reads the header in either layout, keeps the order list and the
// pattern block, and uploads every sample into card memory from address 0, byte by byte
// through the ports (in one block where the machine says that is the same).
#include <algorithm>
#include <cstring>

#include "music/card.h"
#include "music/module_loader.h"
#include "music/music.h"
#include "music/tables.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace music {

int ChannelCountOfSignature(const uint8_t* signature) {
  for (const ModuleSignature& entry : ModuleSignatures) {
    if (std::memcmp(signature, entry.text, 4) == 0) return entry.channel_count;
  }
  return 0;
}

namespace {

uint16_t BigEndian16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

// Reads count bytes of the file; what a short read does not deliver stays as it was. The
// number of bytes delivered.
size_t ReadBytes(int handle, uint8_t* destination, size_t count) {
  size_t done = 0;
  while (done < count) {
    const int64_t got = pc::DosRead(handle, destination + done, count - done);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

// Uploads the samples that follow the patterns; records are the header's sample records.
void UploadSamples(int handle, const uint8_t* records, int record_count, bool loops_in_words,
                   uint8_t* staging) {
  uint32_t next_address = 0;
  for (int i = 0; i < record_count; ++i) {
    const uint8_t* record = records + i * 30;
    SampleInfo& info = g_player.Samples[i];
    const uint32_t words = BigEndian16(record + 22);
    // The file stores 2 x words bytes whatever we keep of them; consuming them all keeps
    // every later sample aligned with its data.
    const uint32_t stored_bytes = 2 * words;
    uint32_t kept_bytes = 0;
    if (words > 2) {
      // Lengths are 16-bit byte counts: a sample of 32,768 words or more keeps its first
      // 65,534 bytes, and a sample that would run past card memory keeps what fits.
      kept_bytes = std::min<uint32_t>(stored_bytes, 0xFFFE);
      kept_bytes = std::min<uint32_t>(kept_bytes, kCardMemoryBytes - next_address);
    }
    uint32_t consumed = 0;
    while (consumed < stored_bytes) {
      const uint32_t chunk = std::min<uint32_t>(stored_bytes - consumed, kStagingBytes);
      const size_t got = ReadBytes(handle, staging, chunk);
      if (consumed == 0 && kept_bytes > 0) {
        // A file cut short: the kept bytes it does not hold are silence.
        // (memset, not std::fill with an int 0, which is a loop checked byte by byte under
        // the sanitizers.)
        if (got < kept_bytes) std::memset(staging + got, 0, kept_bytes - got);
        info.DramStart = next_address;
        if (!pc::CurrentMachine()->WriteCardMemoryInBulk(next_address, staging, kept_bytes)) {
          for (uint32_t b = 0; b < kept_bytes; ++b) WriteDramByte(next_address + b, staging[b]);
        }
        next_address += kept_bytes;
      }
      consumed += chunk;
    }
    info.Length = static_cast<uint16_t>(kept_bytes);
    info.Finetune = record[24];
    info.Volume = record[25];
    uint32_t loop_start = BigEndian16(record + 26);
    uint32_t loop_length = BigEndian16(record + 28);
    if (loops_in_words) {
      loop_start *= 2;
      loop_length *= 2;
    }
    if (loop_start >= kept_bytes) {
      // A loop that starts at or beyond the end cannot be played: the sample plays once.
      loop_start = 0;
      loop_length = 0;
    } else if (loop_start + loop_length > kept_bytes) {
      loop_length = kept_bytes - loop_start;
    }
    info.LoopStart = static_cast<uint16_t>(loop_start);
    info.LoopLength = static_cast<uint16_t>(loop_length);
  }
}

}  // namespace

void LoadModule(const char* name) {
  // A pattern block still held from an earlier load is given back first.
  FreeModule();
  const int handle = pc::DosOpen(name);
  if (handle < 0) return;

  uint8_t header[kHeaderSize31] = {};
  ReadBytes(handle, header, kHeaderSize31);
  g_player.ChannelCount = 4;
  int order_offset = 952;
  int channels = ChannelCountOfSignature(header + 1080);
  if (channels != 0) {
    g_player.ChannelCount = static_cast<uint16_t>(channels);
    g_player.SampleCount = 31;
  } else {
    pc::DosSeek(handle, 0);
    ReadBytes(handle, header, kHeaderSize15);
    g_player.SampleCount = 15;
    order_offset = 472;
  }
  // The order list has 128 entries; a longer song length would index past it.
  g_player.SongLength = std::min<uint8_t>(header[order_offset - 2], kOrderListSize);
  g_player.RestartPosition = header[order_offset - 1];
  int highest = 0;
  for (int i = 0; i < kOrderListSize; ++i) {
    // Pattern numbers above 127 are clamped, so the pattern block stays bounded.
    const uint8_t pattern = std::min<uint8_t>(header[order_offset + i], 127);
    g_player.OrderList[i] = pattern;
    highest = std::max<int>(highest, pattern);
  }
  const uint32_t pattern_bytes = static_cast<uint32_t>(highest + 1) * 256 * g_player.ChannelCount;

  uint8_t* patterns = pc::HeapAlloc(pattern_bytes);
  uint8_t* staging = patterns ? pc::HeapAlloc(kStagingBytes) : nullptr;
  if (staging != nullptr) {
    std::memset(patterns, 0, pattern_bytes);  // (a byte loop as std::fill with an int 0)
    ReadBytes(handle, patterns, pattern_bytes);
    g_player.PatternData = patterns;
    g_player.PatternBytes = pattern_bytes;
    UploadSamples(handle, header + 20, g_player.SampleCount, g_player.SampleCount == 31, staging);
    pc::HeapFree(staging);
    g_player.ModuleLoaded = true;
  } else if (patterns != nullptr) {
    pc::HeapFree(patterns);
  }

  const uint8_t* pans = PanTable(g_player.ChannelCount);
  for (int v = 0; v < g_player.ChannelCount; ++v) {
    SelectVoice(v);
    SetVoicePan(pans[v]);
  }
  pc::DosClose(handle);
}

void FreeModule() {
  if (g_player.PatternData != nullptr) pc::HeapFree(g_player.PatternData);
  g_player.PatternData = nullptr;
  g_player.PatternBytes = 0;
  g_player.ModuleLoaded = false;
}

}  // namespace music
