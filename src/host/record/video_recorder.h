// --record: the show as a video file. Every frame the VGA finishes is encoded once, at the
// time the beam started it; the card's output is resampled to 48 kHz and kept sample-exact
// against the same virtual clock, so picture and sound never drift. The file is written
// under a hidden temporary name beside the target and renamed only when it is complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/resampler.h"
#include "host/cli/options.h"
#include "host/files/output_file.h"
#include "host/record/encode_thread.h"
#include "host/record/media_encoder.h"
#include "pc/observer.h"

namespace host {

constexpr int kRecordAudioRateHz = 48'000;

// With native size, the file takes the first scanline size that holds for this many frames
// in a row; the few frames before it (the power-on text screen before the first mode set)
// are scaled to it.
constexpr size_t kNativeSettleFrames = 8;

// How long a recording of the whole show keeps its closing screen after the program ends.
constexpr int64_t kClosingHoldPs = 4'000'000'000'000;

class VideoRecorder : public pc::MachineObserver {
 public:
  // fps 0: every VGA frame at its own time; otherwise a constant rate, each output frame
  // the VGA frame on screen at its time (the one whose span holds it).
  VideoRecorder(std::filesystem::path path, RecordSize size,
                RecordQuality quality = RecordQuality::kFast, int fps = 0);
  ~VideoRecorder() override;
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  // Before the run: a known extension, the encoders, a picture size the codec takes, and a
  // directory where the file can be created. False with a one-line error ("quirn: ...");
  // note gets a line the viewer should see (an encoder fallback), if any.
  static bool Check(const std::filesystem::path& path, const RecordSize& size, std::string& error,
                    std::string& note);
  // The hidden name the file is written under until it is complete.

  // Recording starts with the frame that begins at origin_ps; times in the file count
  // from there.
  void Start(int64_t origin_ps);

  bool WantsFrame(int64_t start_ps, int64_t end_ps) override;
  void OnFrame(const pc::Frame& frame) override;
  void OnAudio(const pc::AudioBlock& block) override;
  // Part starts and ends: the file's chapters.
  void OnDemoEvent(const pc::DemoEvent& event) override;

  // The run is over: the sound is cut or padded to the end of the last frame, the file
  // finished and given its name. With hold_ps, the last picture stays that long more, in
  // silence (the closing screen). False with a one-line error(); nothing is left behind.
  bool Finish(int64_t hold_ps = 0);

  const std::string& error() const { return error_; }
  uint64_t frame_count() const { return frame_count_; }
  // Frames of a size other than the file's, scaled to it (only with native size).
  uint64_t refitted_frames() const { return refitted_frames_; }
  // Virtual length of what was recorded so far.
  int64_t recorded_ps() const { return last_end_ps_ - origin_ps_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  bool OpenFile(int width, int height, const pc::Frame& first);
  // Native size: frames wait until the picture has settled on a size.
  void HoldForNativeSize(const pc::Frame& frame);
  void OpenNativeAndFlush(int width, int height);
  void Encode(const pc::Frame& frame);
  // One picture into the file, shown from pts for duration; the sound up to audio_end_ps
  // travels with it.
  void Submit(const pc::Frame& frame, int64_t pts, int64_t duration, int64_t audio_end_ps);
  // With a constant rate: output frame k's virtual time, and the first at or after time_ps.
  int64_t TickPs(int64_t k) const;
  int64_t FirstTickAtOrAfter(int64_t time_ps) const;
  // The sound stream's frame index at virtual time_ps.
  int64_t AudioIndexAt(int64_t time_ps) const;
  // Moves the converted sound up to stream index limit into out.
  void TakeAudioUpTo(int64_t limit, std::vector<int16_t>& out);
  void Fail(const std::string& reason);
  // The parts that overlap what was recorded, as chapters from the file's start.
  std::vector<Chapter> Chapters() const;
  void Discard();

  std::filesystem::path path_;
  OutputFile output_;  // the temporary the encoder writes, put in place by Finish
  RecordSize size_;
  RecordQuality quality_;
  int fps_;
  int64_t next_tick_ = 0;  // constant rate: the next output frame's index
  pc::Frame last_frame_;   // for the closing hold
  MediaEncoder encoder_;
  std::unique_ptr<EncodeThread> thread_;  // while the file is open
  std::vector<pc::Frame> held_;           // native size not yet known
  int width_ = 0;
  int height_ = 0;
  bool started_ = false;
  bool failed_ = false;
  int64_t origin_ps_ = 0;
  int64_t last_end_ps_ = 0;
  int64_t last_pts_ = -1;
  uint64_t frame_count_ = 0;
  uint64_t refitted_frames_ = 0;

  // Sound: converted frames wait in audio_ until the picture has reached their time.
  Resampler resampler_;
  std::vector<int16_t> audio_;  // interleaved, from stream index audio_first_
  int64_t audio_first_ = 0;     // stream index of audio_[0]
  bool audio_started_ = false;
  int segment_rate_hz_ = 0;  // the input rate since segment_start_ps_
  int64_t segment_start_ps_ = 0;
  int64_t segment_frames_ = 0;       // input frames taken since segment_start_ps_
  int64_t segment_corrections_ = 0;  // frames added (or, negative, dropped) since then
  int64_t audio_excess_frames_ = 0;  // converted frames still to be dropped
  std::string error_;

  struct PartSpan {
    std::string title;
    int64_t start_ps = 0;
    std::optional<int64_t> end_ps;
  };
  std::vector<PartSpan> parts_;
};

}  // namespace host
