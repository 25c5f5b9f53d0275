// The recorder between the machine and the encoder. Picture times are the frames' own
// start times; the sound stream's frame k belongs to virtual time origin + k / 48 kHz. The
// card's blocks follow each other without gaps, so the resampled stream keeps that
// relation by itself; the recorder checks it at every block (a card rate that is not a
// whole number of hertz is reported rounded) and puts back or takes out the odd sample.
#include "host/record/video_recorder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <system_error>

#include "pc/time.h"

namespace host {
namespace {

// How far the sound may run from its virtual times before a sample is added or dropped.
constexpr int64_t kAudioSlackFrames = 1;

int64_t RoundedDivide(__int128 numerator, __int128 denominator) {
  return static_cast<int64_t>((numerator + denominator / 2) / denominator);
}

int64_t VideoTicks(int64_t time_ps) {
  return RoundedDivide(static_cast<__int128>(time_ps) * MediaEncoder::kVideoTimeBaseHz,
                       pc::kPsPerSecond);
}

}  // namespace

VideoRecorder::VideoRecorder(std::filesystem::path path, RecordSize size, RecordQuality quality,
                             int fps)
    : path_(std::move(path)),
      size_(size),
      quality_(quality),
      fps_(fps),
      resampler_(kRecordAudioRateHz) {}

VideoRecorder::~VideoRecorder() {
  Discard();
}

bool VideoRecorder::Check(const std::filesystem::path& path, const RecordSize& size,
                          std::string& error, std::string& note) {
  const std::string prefix = "quirn: " + path.string() + ": ";
  const std::optional<MediaKind> kind = MediaKindOf(path);
  if (!kind) {
    error = prefix + "unsupported kind of file (use .mp4 or .mkv)";
    return false;
  }
  if (*kind == MediaKind::kMp4 && !size.native && (size.width % 2 != 0 || size.height % 2 != 0)) {
    error = prefix + "H.264 needs an even width and height, got " + std::to_string(size.width) +
            "x" + std::to_string(size.height);
    return false;
  }
  std::string reason;
  const EncoderChoice choice = ChooseEncoders(*kind, reason);
  if (choice.video.empty()) {
    error = prefix + reason;
    return false;
  }
  note = choice.note.empty() ? std::string() : "quirn: " + choice.note;
  // The file is created in the run's first frame; whether it may be is known now.
  error = CheckOutputTarget(path, "quirn");
  return error.empty();
}

void VideoRecorder::Start(int64_t origin_ps) {
  started_ = true;
  origin_ps_ = origin_ps;
  last_end_ps_ = origin_ps;
  if (!resampler_.ok()) Fail(std::string("no resampler: ") + resampler_.error());
}

bool VideoRecorder::WantsFrame(int64_t start_ps, int64_t) {
  return started_ && !failed_ && start_ps >= origin_ps_;
}

void VideoRecorder::Fail(const std::string& reason) {
  if (failed_) return;
  failed_ = true;
  error_ = "quirn: " + path_.string() + ": " + reason;
  Discard();
}

void VideoRecorder::Discard() {
  thread_.reset();
  encoder_.Abort();
  output_.Abandon();
}

bool VideoRecorder::OpenFile(int width, int height, const pc::Frame& first) {
  width_ = width;
  height_ = height;
  MediaSettings settings;
  settings.kind = MediaKindOf(path_).value_or(MediaKind::kMkv);
  settings.width = width_;
  settings.height = height_;
  // The picture fills a 4:3 screen whatever its size: one pixel is (4 H) : (3 W). A 16:9
  // size has square pixels and the 4:3 picture in the middle, black at the sides.
  int picture_width = width_;
  if (!size_.native && static_cast<int64_t>(width_) * 9 == static_cast<int64_t>(height_) * 16) {
    picture_width = (height_ * 4 / 3) & ~1;
  }
  settings.picture_width = picture_width;
  const int64_t aspect_num = 4LL * height_;
  const int64_t aspect_den = 3LL * picture_width;
  const int64_t divisor = std::gcd(aspect_num, aspect_den);
  settings.pixel_aspect_num = static_cast<int>(aspect_num / divisor);
  settings.pixel_aspect_den = static_cast<int>(aspect_den / divisor);
  settings.audio_rate_hz = kRecordAudioRateHz;
  settings.quality = quality_;
  if (fps_ > 0) {
    settings.nominal_fps = fps_;
  } else if (first.end_ps > first.start_ps) {
    settings.nominal_fps =
        static_cast<double>(pc::kPsPerSecond) / static_cast<double>(first.end_ps - first.start_ps);
  }
  // A temporary of its own: two recordings to one target never write the same file.
  if (!output_.Open(path_, "quirn")) {
    const std::string error = output_.error();
    failed_ = true;
    error_ = error;
    Discard();
    return false;
  }
  output_.ReleaseStream();
  if (!encoder_.Open(output_.temporary(), settings)) {
    Fail(encoder_.error());
    return false;
  }
  thread_ = std::make_unique<EncodeThread>(encoder_);
  return true;
}

void VideoRecorder::OnFrame(const pc::Frame& frame) {
  if (!started_ || failed_ || frame.start_ps < origin_ps_) return;
  if (!encoder_.is_open()) {
    if (size_.native) {
      HoldForNativeSize(frame);
      return;
    }
    if (!OpenFile(size_.width, size_.height, frame)) return;
  }
  Encode(frame);
  last_frame_ = frame;
}

void VideoRecorder::HoldForNativeSize(const pc::Frame& frame) {
  held_.push_back(frame);
  if (held_.size() < kNativeSettleFrames) return;
  const pc::Frame& last = held_.back();
  for (size_t i = held_.size() - kNativeSettleFrames; i < held_.size(); ++i) {
    if (held_[i].width != last.width || held_[i].height != last.height) return;
  }
  OpenNativeAndFlush(last.width, last.height);
}

void VideoRecorder::OpenNativeAndFlush(int width, int height) {
  std::vector<pc::Frame> held;
  held.swap(held_);
  if (!OpenFile(width, height, held.front())) return;
  for (const pc::Frame& frame : held) {
    if (failed_) return;
    Encode(frame);
  }
  last_frame_ = held.back();
}

void VideoRecorder::Encode(const pc::Frame& frame) {
  if (thread_->failed()) {
    Fail(thread_->error());
    return;
  }
  if (size_.native && (frame.width != width_ || frame.height != height_)) ++refitted_frames_;
  if (fps_ == 0) {
    int64_t pts = VideoTicks(frame.start_ps - origin_ps_);
    if (pts <= last_pts_) pts = last_pts_ + 1;
    const int64_t end_pts = std::max(pts + 1, VideoTicks(frame.end_ps - origin_ps_));
    Submit(frame, pts, end_pts - pts, frame.end_ps);
  } else {
    // The output frames whose times fall within this frame's span; a frame shorter than
    // the output's spacing may have none (its sound waits for the next picture).
    const int64_t end = FirstTickAtOrAfter(frame.end_ps);
    for (int64_t k = std::max(next_tick_, FirstTickAtOrAfter(frame.start_ps)); k < end; ++k) {
      const int64_t pts = VideoTicks(TickPs(k) - origin_ps_);
      const int64_t next_pts = VideoTicks(TickPs(k + 1) - origin_ps_);
      Submit(frame, pts, next_pts - pts, k + 1 == end ? frame.end_ps : TickPs(k + 1));
      next_tick_ = k + 1;
    }
  }
  last_end_ps_ = frame.end_ps;
}

void VideoRecorder::Submit(const pc::Frame& frame, int64_t pts, int64_t duration,
                           int64_t audio_end_ps) {
  EncodeThread::Job& job = thread_->Acquire();
  job.has_picture = true;
  job.width = frame.width;
  job.height = frame.height;
  job.pixels.assign(frame.pixels.begin(), frame.pixels.end());
  job.pts = pts;
  job.duration = duration;
  TakeAudioUpTo(AudioIndexAt(audio_end_ps), job.audio);
  thread_->Submit();
  last_pts_ = pts;
  ++frame_count_;
}

int64_t VideoRecorder::TickPs(int64_t k) const {
  return origin_ps_ + static_cast<int64_t>(static_cast<__int128>(k) * pc::kPsPerSecond / fps_);
}

int64_t VideoRecorder::FirstTickAtOrAfter(int64_t time_ps) const {
  const __int128 scaled = static_cast<__int128>(time_ps - origin_ps_) * fps_;
  int64_t k = static_cast<int64_t>(scaled / pc::kPsPerSecond);
  while (TickPs(k) < time_ps) ++k;
  while (k > 0 && TickPs(k - 1) >= time_ps) --k;
  return k;
}

int64_t VideoRecorder::AudioIndexAt(int64_t time_ps) const {
  return RoundedDivide(static_cast<__int128>(time_ps - origin_ps_) * kRecordAudioRateHz,
                       pc::kPsPerSecond);
}

void VideoRecorder::OnAudio(const pc::AudioBlock& block) {
  if (!started_ || failed_ || block.rate_hz <= 0 || block.frame_count == 0) return;
  if (!audio_started_ || block.rate_hz != segment_rate_hz_) {
    // A new stretch at one rate: its times count from this block.
    segment_rate_hz_ = block.rate_hz;
    segment_start_ps_ = block.start_ps;
    segment_frames_ = 0;
    segment_corrections_ = 0;
  }
  // Where the converted stream stands at this block's first sample (the converter spaces
  // the frames by the reported rate), against the block's own time; the corrections made
  // so far in this stretch count as well.
  const int64_t expected_ps =
      segment_start_ps_ + static_cast<int64_t>(static_cast<__int128>(segment_frames_) *
                                               pc::kPsPerSecond / segment_rate_hz_);
  const __int128 drift_units =
      static_cast<__int128>(block.start_ps - expected_ps) * kRecordAudioRateHz -
      static_cast<__int128>(segment_corrections_) * pc::kPsPerSecond;
  const auto drift = static_cast<int64_t>(drift_units / pc::kPsPerSecond);  // whole frames
  if (!audio_started_) {
    // Silence from the start of the recording to the card's first sample.
    audio_started_ = true;
    const int64_t lead = std::max<int64_t>(0, AudioIndexAt(block.start_ps));
    audio_.insert(audio_.end(), static_cast<size_t>(lead) * 2, 0);
  } else if (drift >= kAudioSlackFrames || drift <= -kAudioSlackFrames) {
    if (drift > 0) {
      audio_.insert(audio_.end(), static_cast<size_t>(drift) * 2, 0);
    } else {
      // Taken from the converter's next output: what it holds back has not come out yet.
      audio_excess_frames_ += -drift;
    }
    segment_corrections_ += drift;
  }
  resampler_.Process(block.rate_hz, block.samples, block.frame_count, audio_);
  segment_frames_ += static_cast<int64_t>(block.frame_count);
  const int64_t held = static_cast<int64_t>(audio_.size() / 2);
  const int64_t dropped = std::min(held, audio_excess_frames_);
  audio_.resize(static_cast<size_t>(held - dropped) * 2);
  audio_excess_frames_ -= dropped;
}

void VideoRecorder::OnDemoEvent(const pc::DemoEvent& event) {
  if (event.kind == pc::DemoEventKind::kPartStart) {
    if (!parts_.empty() && !parts_.back().end_ps) parts_.back().end_ps = event.time_ps;
    parts_.push_back(
        PartSpan{std::to_string(event.index) + ". " + std::string(event.name), event.time_ps, {}});
  } else if (event.kind == pc::DemoEventKind::kPartEnd) {
    if (!parts_.empty() && !parts_.back().end_ps) parts_.back().end_ps = event.time_ps;
  }
}

std::vector<Chapter> VideoRecorder::Chapters() const {
  std::vector<Chapter> chapters;
  for (const PartSpan& part : parts_) {
    // A part seen only in part (the recording starts inside it, or the run stops there)
    // is cut to what the file holds.
    const int64_t start_ps = std::max(part.start_ps, origin_ps_);
    const int64_t end_ps = std::min(part.end_ps.value_or(last_end_ps_), last_end_ps_);
    if (end_ps <= start_ps) continue;
    chapters.push_back(
        Chapter{part.title, VideoTicks(start_ps - origin_ps_), VideoTicks(end_ps - origin_ps_)});
  }
  return chapters;
}

void VideoRecorder::TakeAudioUpTo(int64_t limit, std::vector<int16_t>& out) {
  const int64_t held = static_cast<int64_t>(audio_.size() / 2);
  const int64_t count = std::min(held, limit - audio_first_);
  if (count <= 0) return;
  out.insert(out.end(), audio_.begin(), audio_.begin() + count * 2);
  audio_.erase(audio_.begin(), audio_.begin() + count * 2);
  audio_first_ += count;
}

bool VideoRecorder::Finish(int64_t hold_ps) {
  if (failed_) return false;
  if (!encoder_.is_open() && !held_.empty()) {
    // The run ended before the picture settled: the newest size it had.
    OpenNativeAndFlush(held_.back().width, held_.back().height);
    if (failed_) return false;
  }
  if (!encoder_.is_open()) {
    Fail(started_ ? "no frame to record: the run ended first"
                  : "no frame to record: the run ended before watching began");
    return false;
  }
  if (hold_ps > 0 && !last_frame_.pixels.empty()) {
    // The last picture again, frame after frame, until the hold is over.
    const int64_t span = std::max<int64_t>(1, last_frame_.end_ps - last_frame_.start_ps);
    const int64_t until_ps = last_end_ps_ + hold_ps;
    pc::Frame again = last_frame_;
    while (!failed_ && last_end_ps_ < until_ps) {
      again.start_ps = last_end_ps_;
      again.end_ps = std::min(until_ps, last_end_ps_ + span);
      Encode(again);
    }
    if (failed_) return false;
  }
  resampler_.Finish(audio_);
  // The sound ends where the last picture ends: cut what lies beyond, pad what is missing.
  const int64_t end = AudioIndexAt(fps_ > 0 ? TickPs(next_tick_) : last_end_ps_);
  const int64_t held_end = audio_first_ + static_cast<int64_t>(audio_.size() / 2);
  if (held_end < end) audio_.insert(audio_.end(), static_cast<size_t>(end - held_end) * 2, 0);
  EncodeThread::Job& job = thread_->Acquire();
  TakeAudioUpTo(end, job.audio);
  thread_->Submit();
  if (!thread_->Drain()) {
    Fail(thread_->error());
    return false;
  }
  thread_.reset();
  if (!encoder_.Finish(Chapters())) {
    Fail(encoder_.error());
    return false;
  }
  if (!output_.Commit()) {
    failed_ = true;
    error_ = output_.error();
    Discard();
    return false;
  }
  return true;
}

}  // namespace host
