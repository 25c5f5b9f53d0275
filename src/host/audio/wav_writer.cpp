// RIFF/WAVE writing: little-endian fields and samples (copied straight through on a
// little-endian host, byte by byte elsewhere), through a large stream buffer so that the
// card's 10 ms blocks reach the disk in megabyte writes. And the card's blocks into a file,
// as they are or converted.
#include "host/audio/wav_writer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "pc/gus/gus.h"
#include "pc/time.h"

namespace host {
namespace {

constexpr int kChannels = 2;
constexpr int kBitsPerSample = 16;
constexpr int kBytesPerFrame = kChannels * kBitsPerSample / 8;
// The RIFF size field is 32 bits: a longer stream keeps the largest size it can state.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFu - (kWavHeaderBytes - 8);
constexpr size_t kStreamBufferBytes = size_t{1} << 20;
constexpr size_t kSilenceFrames = 4096;
const int16_t kSilence[kSilenceFrames * kChannels] = {};
// The card's rate at power-on (fewer than 14 active voices run at the 14-voice rate): what a
// file at the card's rate states when the card never delivered a block.
constexpr int kPowerOnCardRateHz = static_cast<int>(pc::Gus::kVoiceSlotRateHz / 14);

void Put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at + 2, value >> 16);
}

// Frames at rate_hz from virtual time 0 up to time_ps.
uint64_t FramesUntil(int64_t time_ps, int rate_hz) {
  if (time_ps <= 0) return 0;
  return static_cast<uint64_t>(static_cast<__int128>(time_ps) * rate_hz / pc::kPsPerSecond);
}

bool IsSilent(const int16_t* samples, size_t frame_count) {
  return std::all_of(samples, samples + frame_count * kChannels, [](int16_t v) { return v == 0; });
}

}  // namespace

void BuildWavHeader(int rate_hz, uint64_t frame_count, uint8_t* header) {
  uint64_t data_bytes = frame_count * kBytesPerFrame;
  if (data_bytes > kMaxDataBytes) data_bytes = kMaxDataBytes;
  std::memcpy(header, "RIFF", 4);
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
  if (failed_) return;
  failed_ = true;
  file_.Fail(std::string(what) + ": " + std::strerror(errno));
  error_ = file_.error();
}

bool WavWriter::Open(const std::filesystem::path& path, int rate_hz, std::string_view program) {
  file_.Abandon();
  rate_hz_ = rate_hz;
  frame_count_ = 0;
  failed_ = false;
  error_.clear();
  if (!file_.Open(path, program)) {
    failed_ = true;
    error_ = file_.error();
    return false;
  }
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kStreamBufferBytes);
  std::setvbuf(file_.stream(), buffer_.get(), _IOFBF, kStreamBufferBytes);
  uint8_t header[kWavHeaderBytes];
  BuildWavHeader(rate_hz, 0, header);
  if (std::fwrite(header, 1, sizeof header, file_.stream()) != sizeof header) Fail("cannot write");
  return !failed_;
}

void WavWriter::Write(const int16_t* samples, size_t frame_count) {
  std::FILE* file = file_.stream();
  if (file == nullptr || failed_ || frame_count == 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    // The file's byte order is the host's: the frames go to the stream buffer as they are.
    if (std::fwrite(samples, kBytesPerFrame, frame_count, file) != frame_count) {
      Fail("cannot write");
      return;
    }
  } else {
    constexpr size_t kChunkFrames = 1024;
    uint8_t bytes[kChunkFrames * kBytesPerFrame];
    for (size_t done = 0; done < frame_count;) {
      const size_t n = std::min(frame_count - done, kChunkFrames);
      for (size_t i = 0; i < n * kChannels; ++i) {
        Put16(bytes + 2 * i, static_cast<uint16_t>(samples[done * kChannels + i]));
      }
      if (std::fwrite(bytes, kBytesPerFrame, n, file) != n) {
        Fail("cannot write");
        return;
      }
      done += n;
    }
  }
  frame_count_ += frame_count;
}

void WavWriter::WriteSilence(uint64_t frame_count) {
  for (uint64_t done = 0; done < frame_count && !failed_;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(frame_count - done, kSilenceFrames));
    Write(kSilence, n);
    done += n;
  }
}

bool WavWriter::Close() {
  std::FILE* file = file_.stream();
  if (file == nullptr) return !failed_;
  if (!failed_) {
    uint8_t header[kWavHeaderBytes];
    BuildWavHeader(rate_hz_, frame_count_, header);
    if (std::fseek(file, 0, SEEK_SET) != 0 ||
        std::fwrite(header, 1, sizeof header, file) != sizeof header) {
      Fail("cannot write");
    }
  }
  if (!file_.Commit()) {
    failed_ = true;
    error_ = file_.error();
  }
  return !failed_;
}

CardWavRecorder::CardWavRecorder(int output_rate_hz) : output_rate_hz_(output_rate_hz) {
  if (output_rate_hz_ != kCardRate) resampler_ = std::make_unique<Resampler>(output_rate_hz_);
}

bool CardWavRecorder::Open(const std::filesystem::path& path, std::string_view program) {
  started_ = false;
  converting_ = false;
  silent_rate_hz_ = 0;
  silent_until_ps_ = 0;
  // At the card's rate the header's rate is set when the first sound fixes it.
  return writer_.Open(path, output_rate_hz_, program);
}

void CardWavRecorder::Convert(int rate_hz, const int16_t* samples, size_t frame_count) {
  converted_.clear();
  resampler_->Process(rate_hz, samples, frame_count, converted_);
  writer_.Write(converted_.data(), converted_.size() / 2);
}

void CardWavRecorder::FinishConversion() {
  converted_.clear();
  resampler_->Finish(converted_);
  writer_.Write(converted_.data(), converted_.size() / 2);
  converting_ = false;
}

void CardWavRecorder::OnAudio(const pc::AudioBlock& block) {
  if (!writer_.is_open() || block.rate_hz <= 0 || block.frame_count == 0) return;
  if (output_rate_hz_ == kCardRate) {
    OnCardRateAudio(block);
    return;
  }
  if (!started_) {
    started_ = true;
    // Silence from virtual time 0 to the first block, at that block's rate.
    const uint64_t lead_frames = FramesUntil(block.start_ps, block.rate_hz);
    for (uint64_t done = 0; done < lead_frames;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kSilenceFrames, lead_frames - done));
      Convert(block.rate_hz, kSilence, n);
      done += n;
    }
  }
  Convert(block.rate_hz, block.samples, block.frame_count);
}

void CardWavRecorder::OnCardRateAudio(const pc::AudioBlock& block) {
  if (!started_) {
    if (IsSilent(block.samples, block.frame_count)) {
      silent_rate_hz_ = block.rate_hz;
      silent_until_ps_ =
          block.start_ps + pc::PeriodsToPs(static_cast<int64_t>(block.frame_count), block.rate_hz);
      return;
    }
    // The first sound: its rate is the file's, and the silence before it is counted in it.
    started_ = true;
    writer_.set_rate_hz(block.rate_hz);
    writer_.WriteSilence(FramesUntil(block.start_ps, block.rate_hz));
  }
  if (block.rate_hz == writer_.rate_hz()) {
    if (converting_) FinishConversion();
    writer_.Write(block.samples, block.frame_count);
    return;
  }
  // The card now runs at another rate: back to the file's.
  if (!resampler_) resampler_ = std::make_unique<Resampler>(writer_.rate_hz());
  converting_ = true;
  Convert(block.rate_hz, block.samples, block.frame_count);
}

bool CardWavRecorder::Finish() {
  if (!writer_.is_open()) return error().empty();
  if (output_rate_hz_ != kCardRate) {
    FinishConversion();
  } else if (!started_) {
    // Nothing but silence: as long as it lasted, at the rate it came at.
    const int rate_hz = silent_rate_hz_ > 0 ? silent_rate_hz_ : kPowerOnCardRateHz;
    writer_.set_rate_hz(rate_hz);
    writer_.WriteSilence(FramesUntil(silent_until_ps_, rate_hz));
  } else if (converting_) {
    FinishConversion();
  }
  return writer_.Close();
}

}  // namespace host
