// Test fixtures for the music player: a builder for tiny module files, a machine whose DOS
// directory is a fresh temporary folder, and a decoder that turns the port trace into the
// card register writes the player made.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "music/music.h"
#include "pc/machine.h"

namespace music_test {

// Gives the music tests their input and their view of the output. A test fills a TestModule, whose
// Bytes lays out the complete file, and MusicTest writes it into the folder that serves as the
// machine's DOS directory, where the player loads it by name. In the other direction, a port trace
// taken from the machine goes through DecodeCardWrites for register writes or DecodeDram for
// sample memory. MusicTest makes its machine current before it resets the player, and cleans the
// player up before the machine goes away.
struct TestSample {
  std::vector<uint8_t> data;  // even length; stored words = size / 2 unless words_override
  // Zero or more replaces the length stored in the sample's record, while Bytes still appends the
  // whole of data, so the stated and the real size can differ.
  int words_override = -1;
  uint8_t finetune = 0;
  uint8_t volume = 64;
  uint16_t loop_start = 0;   // file units: words (31-sample) or bytes (15-sample)
  uint16_t loop_length = 0;  // same units
};

// A module file built in memory. Patterns are stored as bytes, 64 rows of cells.
struct TestModule {
  // The signature, the channel count and the pattern bytes are not tied together: a change of
  // channels needs a matching signature and a new SetPatternCount call.
  std::string signature = "M.K.";  // empty: the 15-sample layout
  int channels = 4;
  uint8_t song_length = 1;
  std::array<uint8_t, 128> orders{};
  int pattern_count = 1;
  std::vector<uint8_t> patterns = std::vector<uint8_t>(1024, 0);
  std::vector<TestSample> samples = std::vector<TestSample>(31);

  bool fifteen() const { return signature.empty(); }
  void SetPatternCount(int count) {
    pattern_count = count;
    // 64 rows of 4-byte cells make 256 bytes per channel, so 3 patterns of 8 channels take 6144
    // bytes. Set channels before this call and the cells after it, since it clears them.
    patterns.assign(static_cast<size_t>(count) * 256 * channels, 0);
  }
  void SetCell(int pattern, int row, int channel, int sample, int period, int effect, int param) {
    uint8_t* cell = &patterns[((pattern * 64 + row) * channels + channel) * 4];
    // The sample number is split over two bytes and the period has 12 bits: sample 20 with period
    // 428 (0x1AC) and no effect becomes 11 AC 40 00.
    cell[0] = static_cast<uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F));
    cell[1] = static_cast<uint8_t>(period & 0xFF);
    cell[2] = static_cast<uint8_t>(((sample & 0x0F) << 4) | (effect & 0x0F));
    cell[3] = static_cast<uint8_t>(param);
  }
  std::vector<uint8_t> Bytes() const {
    const int records = fifteen() ? 15 : 31;
    std::vector<uint8_t> out(20, 'T');
    for (int i = 0; i < records; ++i) {
      const TestSample& s = samples[i];
      std::vector<uint8_t> record(30, 0);
      const int words =
          s.words_override >= 0 ? s.words_override : static_cast<int>(s.data.size() / 2);
      // Two-byte fields are stored high byte first, so 400 bytes of data become 200 words, 00 C8.
      // The 22 name bytes before them stay zero.
      record[22] = static_cast<uint8_t>(words >> 8);
      record[23] = static_cast<uint8_t>(words);
      record[24] = s.finetune;
      record[25] = s.volume;
      record[26] = static_cast<uint8_t>(s.loop_start >> 8);
      record[27] = static_cast<uint8_t>(s.loop_start);
      record[28] = static_cast<uint8_t>(s.loop_length >> 8);
      record[29] = static_cast<uint8_t>(s.loop_length);
      out.insert(out.end(), record.begin(), record.end());
    }
    out.push_back(song_length);
    out.push_back(0x7F);
    out.insert(out.end(), orders.begin(), orders.end());
    if (!fifteen()) out.insert(out.end(), signature.begin(), signature.end());
    out.insert(out.end(), patterns.begin(), patterns.end());
    for (int i = 0; i < records; ++i) {
      out.insert(out.end(), samples[i].data.begin(), samples[i].data.end());
    }
    return out;
  }
};

// A sample of n bytes whose byte i is (i * 7 + seed) & 0xFF.
inline std::vector<uint8_t> Ramp(size_t n, int seed = 1) {
  std::vector<uint8_t> data(n);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 7 + seed);
  return data;
}

// One card register write: the voice selected at the time, the register and its value.
struct CardWrite {
  int voice = 0;
  int reg = 0;
  uint16_t value = 0;
  bool wide = false;
  int64_t time_ps = 0;
};

inline std::vector<CardWrite> DecodeCardWrites(const std::vector<pc::PortAccess>& trace) {
  std::vector<CardWrite> writes;
  int voice = 0;
  int reg = 0;
  int pending_low = -1;
  for (const pc::PortAccess& access : trace) {
    if (!access.is_write) continue;
    switch (access.port) {
      case 0x322:
        voice = access.value;
        break;
      case 0x323:
        reg = access.value;
        // A low byte left over from the previous register must not join the next register's high
        // byte.
        pending_low = -1;
        break;
      case 0x324:
        pending_low = access.value;
        break;
      case 0x325:
        // Port 0x325 completes a write: after 0x34 on port 0x324, a 0x12 here gives the wide value
        // 0x1234, while without a low byte it is an 8-bit write.
        if (pending_low >= 0) {
          writes.push_back({voice, reg, static_cast<uint16_t>(pending_low | access.value << 8),
                            true, access.time_ps});
          pending_low = -1;
        } else {
          writes.push_back({voice, reg, access.value, false, access.time_ps});
        }
        break;
      default:
        break;
    }
  }
  return writes;
}

// Card memory as written through registers 0x43/0x44 and port 0x327.
inline std::map<uint32_t, uint8_t> DecodeDram(const std::vector<pc::PortAccess>& trace) {
  std::map<uint32_t, uint8_t> dram;
  uint32_t low = 0;
  uint32_t high = 0;
  int reg = 0;
  int pending_low = -1;
  for (const pc::PortAccess& access : trace) {
    if (!access.is_write) continue;
    if (access.port == 0x323) {
      reg = access.value;
      pending_low = -1;
    } else if (access.port == 0x324) {
      pending_low = access.value;
    } else if (access.port == 0x325) {
      if (pending_low >= 0 && reg == 0x43)
        low = static_cast<uint32_t>(pending_low | access.value << 8);
      if (pending_low < 0 && reg == 0x44) high = access.value & 0x0F;
      pending_low = -1;
    } else if (access.port == 0x327) {
      // High 1 and low 0x2345 give address 0x12345. The address does not advance by itself here,
      // and a later write to the same address replaces the earlier byte.
      dram[high << 16 | low] = access.value;
    }
  }
  return dram;
}

class MusicTest : public ::testing::Test {
 protected:
  MusicTest() {
    static int counter = 0;
    // The process id keeps parallel test runs apart, the counter the tests within one process.
    dir_ = std::filesystem::temp_directory_path() /
           ("quirn_music_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
    pc::MachineConfig config;
    config.profile = pc::CostProfileId::kInstant;
    config.dos_directory = dir_;
    machine_ = std::make_unique<pc::Machine>(config);
    current_ = std::make_unique<pc::ScopedCurrentMachine>(*machine_);
    music::ResetPlayerState();
  }
  ~MusicTest() override {
    // The player is stopped and freed while its machine is still current; current_ refers to the
    // machine, so it is released before machine_.
    if (music::g_player.TimerHooked) music::StopModule();
    music::FreeModule();
    current_.reset();
    machine_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  void Write(const std::string& name, const TestModule& module) { WriteFile(name, module.Bytes()); }

  std::filesystem::path dir_;
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<pc::ScopedCurrentMachine> current_;
};

}  // namespace music_test
