// RIFF/WAVE writing: little-endian fields, written byte by byte so the host's byte order
// does not matter.
#include "host/wav_writer.h"

#include <cerrno>
#include <cstring>

namespace host {
namespace {

// Streams 16-bit stereo samples to a file behind a 44-byte header. Open writes the header for zero
// frames, Write appends samples and counts them, and Close seeks back to rewrite the header from
// that count. The file must therefore be seekable, and its sizes are right only after Close
// succeeds. The first failure sticks until the next Open and turns later writes into no-ops.
constexpr int kChannels = 2;
constexpr int kBitsPerSample = 16;
constexpr int kBytesPerFrame = kChannels * kBitsPerSample / 8;
// The RIFF size field is 32 bits: a longer stream keeps the largest size it can state.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFu - (kWavHeaderBytes - 8);

void Put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at + 2, value >> 16);
}

}  // namespace

void BuildWavHeader(int rate_hz, uint64_t frame_count, uint8_t* header) {
  uint64_t data_bytes = frame_count * kBytesPerFrame;
  // Clamped while still 64 bits wide: 2^30 frames make 2^32 bytes, which would narrow to 0.
  if (data_bytes > kMaxDataBytes) data_bytes = kMaxDataBytes;
  std::memcpy(header, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44100 frames give 176400 data bytes and 176436
  // here.
  Put32(header + 4, static_cast<uint32_t>(data_bytes + kWavHeaderBytes - 8));
  std::memcpy(header + 8, "WAVE", 4);
  std::memcpy(header + 12, "fmt ", 4);
  Put32(header + 16, 16);  // the PCM format chunk's size
  Put16(header + 20, 1);   // PCM
  Put16(header + 22, kChannels);
  Put32(header + 24, static_cast<uint32_t>(rate_hz));
  Put32(header + 28, static_cast<uint32_t>(rate_hz * kBytesPerFrame));
  Put16(header + 32, kBytesPerFrame);
  Put16(header + 34, kBitsPerSample);
  std::memcpy(header + 36, "data", 4);
  Put32(header + 40, static_cast<uint32_t>(data_bytes));
}

void WavWriter::Fail(const char* what) {
  // Keeps the first cause. errno is read below, so call this right after the failing call.
  if (failed_) return;
  failed_ = true;
  error_ = "quirn: " + path_.string() + ": " + what + ": " + std::strerror(errno);
}

bool WavWriter::Open(const std::filesystem::path& path, int rate_hz) {
  // Finishes an earlier file while path_, rate_hz_ and frame_count_ still describe it.
  Close();
  path_ = path;
  rate_hz_ = rate_hz;
  frame_count_ = 0;
  failed_ = false;
  error_.clear();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    Fail("cannot create the file");
    return false;
  }
  uint8_t header[kWavHeaderBytes];
  BuildWavHeader(rate_hz, 0, header);
  if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) Fail("cannot write");
  return !failed_;
}

void WavWriter::Write(const int16_t* samples, size_t frame_count) {
  if (file_ == nullptr || failed_ || frame_count == 0) return;
  // Little-endian bytes in a small stack buffer, a chunk at a time.
  constexpr size_t kChunkFrames = 1024;
  uint8_t bytes[kChunkFrames * kBytesPerFrame];
  for (size_t done = 0; done < frame_count;) {
    // 2500 frames go out as 1024, 1024 and 452.
    const size_t n = frame_count - done < kChunkFrames ? frame_count - done : kChunkFrames;
    for (size_t i = 0; i < n * kChannels; ++i) {
      Put16(bytes + 2 * i, static_cast<uint16_t>(samples[done * kChannels + i]));
    }
    if (std::fwrite(bytes, kBytesPerFrame, n, file_) != n) {
      Fail("cannot write");
      return;
    }
    done += n;
  }
  // Counted only once every chunk is written; a failed call adds nothing.
  frame_count_ += frame_count;
}

bool WavWriter::Close() {
  // A repeated Close, such as the destructor's, just returns the same outcome.
  if (file_ == nullptr) return !failed_;
  if (!failed_) {
    uint8_t header[kWavHeaderBytes];
    BuildWavHeader(rate_hz_, frame_count_, header);
    if (std::fseek(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(header, 1, sizeof header, file_) != sizeof header) {
      Fail("cannot write");
    }
  }
  // Closing flushes buffered data, so a full disk may show up only here. It runs after earlier
  // failures too, to release the handle.
  if (std::fclose(file_) != 0) Fail("cannot write");
  file_ = nullptr;
  return !failed_;
}

}  // namespace host
