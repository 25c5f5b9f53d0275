// The recorder plugin: the FFmpeg side of a recording: container, encoders, colour and
// sample-format conversion, packet interleaving. Pictures go in as 0xRRGGBB (BGR0 in memory); FFV1
// takes them as they are, H.264 gets 4:2:0 BT.709 from the YUV scaler. Sound goes in as 16-bit
// interleaved and leaves in whatever layout the encoder wants through libswresample.
#include "host/record/encoder_plugin.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cctype>
#include <cstring>

namespace host {
namespace {

// Turns converted pictures and 16-bit stereo sound into one MP4 or Matroska file. Open picks the
// encoders, opens them, creates the file and writes its header; only then do the write calls
// accept data. Pictures go to their encoder one by one, while sound collects in a pending buffer
// until it fills an encoder frame, and both leave through Send, which drains packets into the
// muxer. Finish flushes what the encoders still hold and writes the trailer, Abort closes without
// one. The first error sticks in error_ and makes later writes refuse.
constexpr int kChannels = 2;
constexpr int kAudioBitRate = 256'000;  // AAC, stereo
constexpr int kDurationSlots = 64;      // more than any encoder's reordering delay
constexpr size_t kVariableAudioFrame = 4096;
constexpr int kMaxX264Threads = 8;
constexpr int kFfv1Slices = 24;  // 6 x 4: the unit of FFV1's threads

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Opens a picture encoder by name for a quick probe: H.264 encoders behind hardware may
// exist in the build and still not open here.
bool VideoEncoderOpens(const AVCodec* codec) {
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (context == nullptr) return false;
  context->width = 320;
  context->height = 240;
  context->time_base = AVRational{1, 70};
  // The first format a codec lists stands in for its preferred one; a codec that lists none is
  // tried with 4:2:0.
  context->pix_fmt = codec->pix_fmts != nullptr ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
  const bool opened = avcodec_open2(context, codec, nullptr) >= 0;
  avcodec_free_context(&context);
  return opened;
}

// Measured at 1600x1200 over the whole show (bench/record_bench.sh): ultrafast takes about
// half the CPU time of veryfast and a third of its memory for about three times the size.
const char* X264Preset(RecordQuality quality) {
  switch (quality) {
    case RecordQuality::kFast:
      return "ultrafast";
    case RecordQuality::kBalanced:
      return "superfast";
    case RecordQuality::kSmall:
      return "veryfast";
  }
  // Reached only by a value outside the three above, which then gets the fastest preset.
  return "ultrafast";
}

// MediaEncoder's FFmpeg side (see media_encoder.h for what each call does).
class FfmpegEncoder final : public EncoderBackend {
 public:
  FfmpegEncoder() = default;
  ~FfmpegEncoder() override;
  FfmpegEncoder(const FfmpegEncoder&) = delete;
  FfmpegEncoder& operator=(const FfmpegEncoder&) = delete;

  bool Open(const std::filesystem::path& path, const MediaSettings& settings) override;
  bool WriteConverted(const uint8_t* picture, int64_t pts, int64_t duration) override;
  bool WriteAudio(const int16_t* samples, size_t frame_count) override;
  bool Finish(const std::vector<Chapter>& chapters) override;
  void Abort() override;
  // Turns true as soon as the container is allocated, before the header exists, so the write calls
  // test header_written_ instead.
  bool is_open() const override { return format_ != nullptr; }
  const std::string& error() const override { return error_; }
  const std::string& video_encoder_name() const override { return choice_.video; }
  uint64_t video_frames() const override { return video_frames_; }
  uint64_t audio_frames() const override { return audio_frames_; }

 private:
  bool OpenVideo(const MediaSettings& settings);
  bool OpenAudio(const MediaSettings& settings);
  bool EncodeAudioFrames(bool final);
  bool Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame);
  bool Fail(const std::string& what, int code);
  bool AddChapters(const std::vector<Chapter>& chapters);
  void Close();

  MediaSettings settings_;
  EncoderChoice choice_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVStream* video_stream_ = nullptr;
  AVStream* audio_stream_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVFrame* sound_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwrContext* swr_ = nullptr;  // 16-bit interleaved to the sound encoder's format
  // True from a written header until the trailer or Abort; outside that span WriteConverted and
  // WriteAudio return false.
  bool header_written_ = false;
  std::vector<int16_t> audio_pending_;  // interleaved frames not yet in an encoder frame
  size_t audio_pending_head_ = 0;       // values of audio_pending_ already taken
  // Picture durations by pts, for the packets the encoder hands back (possibly reordered).
  struct Duration {
    int64_t pts = -1;
    int64_t duration = 0;
  };
  std::vector<Duration> durations_;
  // Counts pictures handed over and also picks the slot in durations_ for the next one.
  uint64_t video_frames_ = 0;
  // Counts stereo sample pairs already encoded, which makes it the pts of the next sound frame as
  // well.
  uint64_t audio_frames_ = 0;
  std::string error_;
};

// An empty video name in the result means failure, with the reason in error; Open tests just that.
// Matroska needs both FFV1 and FLAC and has no fallback, while MP4 needs AAC and takes libx264 or,
// failing that, the first H.264 encoder that opens.
EncoderChoice ChooseFfmpegEncoders(MediaKind kind, std::string& error) {
  EncoderChoice choice;
  if (kind == MediaKind::kMkv) {
    if (avcodec_find_encoder_by_name("ffv1") == nullptr ||
        avcodec_find_encoder_by_name("flac") == nullptr) {
      error = "this FFmpeg build has no FFV1 or no FLAC encoder";
      return {};
    }
    return EncoderChoice{"ffv1", "flac", {}};
  }
  if (avcodec_find_encoder_by_name("aac") == nullptr) {
    error = "this FFmpeg build has no AAC encoder";
    return {};
  }
  choice.audio = "aac";
  if (avcodec_find_encoder_by_name("libx264") != nullptr) {
    choice.video = "libx264";
    return choice;
  }
  void* iterator = nullptr;
  while (const AVCodec* codec = av_codec_iterate(&iterator)) {
    // The iterator walks decoders and encoders of all formats, so both tests are needed before the
    // costlier trial opening.
    if (!av_codec_is_encoder(codec) || codec->id != AV_CODEC_ID_H264) continue;
    if (!VideoEncoderOpens(codec)) continue;
    choice.video = codec->name;
    // The note is filled only on this fallback path, since here the recording uses another encoder
    // than the usual one.
    choice.note =
        std::string("libx264 is not in this FFmpeg build; encoding H.264 with ") + codec->name;
    return choice;
  }
  error =
      "this FFmpeg build has no H.264 encoder that works here (libx264 missing); record "
      "to .mkv instead";
  return {};
}

FfmpegEncoder::~FfmpegEncoder() {
  Abort();
}

// Keeps the first message, because later failures tend to follow from it, and returns false so
// that callers can write return Fail(...). A code of 0 means there is no FFmpeg error to spell
// out; otherwise its text follows what after a colon.
bool FfmpegEncoder::Fail(const std::string& what, int code) {
  if (error_.empty()) error_ = code != 0 ? what + ": " + ErrorText(code) : what;
  return false;
}

// On failure the partly built state stays allocated until Abort or the destructor releases it. The
// order matters: streams must be in the container before the header is written, and the encoders
// must be open before their parameters can be copied to the streams.
bool FfmpegEncoder::Open(const std::filesystem::path& path, const MediaSettings& settings) {
  settings_ = settings;
  // The libraries' own messages would break the one-line errors; ours say what failed.
  av_log_set_level(AV_LOG_FATAL);
  // The reason for a failed choice lands directly in error_, so the next line returns without
  // calling Fail.
  choice_ = ChooseFfmpegEncoders(settings.kind, error_);
  if (choice_.video.empty()) return false;
  const char* format_name = settings.kind == MediaKind::kMp4 ? "mp4" : "matroska";
  int code = avformat_alloc_output_context2(&format_, nullptr, format_name, path.c_str());
  if (code < 0 || format_ == nullptr) return Fail("cannot set up the container", code);
  if (!OpenVideo(settings) || !OpenAudio(settings)) return false;
  // Both encoders are open by now, so an encoder that fails to open neither creates nor truncates
  // a file.
  code = avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (code < 0) return Fail("cannot create the file", code);
  AVDictionary* options = nullptr;
  // The index at the front: players and editors can start before the file has arrived.
  if (settings.kind == MediaKind::kMp4) av_dict_set(&options, "movflags", "+faststart", 0);
  // The muxer may replace the streams' time bases here, which is why Send rescales each packet
  // against the stream's current value.
  code = avformat_write_header(format_, &options);
  av_dict_free(&options);
  if (code < 0) return Fail("cannot write the file's header", code);
  header_written_ = true;
  packet_ = av_packet_alloc();
  durations_.assign(kDurationSlots, Duration{});
  // If the packet is missing, Fail sets error_, and that keeps the write calls from using it
  // although header_written_ is already true.
  return packet_ != nullptr || Fail("out of memory", 0);
}

bool FfmpegEncoder::OpenVideo(const MediaSettings& settings) {
  const AVCodec* codec = avcodec_find_encoder_by_name(choice_.video.c_str());
  video_ = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
  if (video_ == nullptr) return Fail("no " + choice_.video + " encoder", 0);
  const bool lossless = settings.kind == MediaKind::kMkv;
  video_->width = settings.width;
  video_->height = settings.height;
  video_->time_base = AVRational{1, MediaEncoder::kVideoTimeBaseHz};
  // Turns the rate into a fraction whose terms stay within a million.
  video_->framerate = av_d2q(settings.nominal_fps, 1'000'000);
  video_->sample_aspect_ratio = AVRational{settings.pixel_aspect_num, settings.pixel_aspect_den};
  video_->pix_fmt = lossless ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_YUV420P;
  video_->thread_count = 0;  // as many as the encoder finds useful
  if (lossless) {
    // Version 3 with slices: multi-threaded, each slice checked by a CRC.
    av_opt_set_int(video_->priv_data, "slicecrc", 1, 0);
    video_->level = 3;
    video_->slices = kFfv1Slices;
    // Every picture is a key frame, so each can be decoded without its neighbours.
    video_->gop_size = 1;
  } else {
    video_->color_primaries = AVCOL_PRI_BT709;
    video_->color_trc = AVCOL_TRC_BT709;
    video_->colorspace = AVCOL_SPC_BT709;
    video_->color_range = AVCOL_RANGE_MPEG;
    // The cast drops the fraction: 70 fps gives 140 pictures, 59.94 fps gives 119.
    video_->gop_size = static_cast<int>(settings.nominal_fps * 2);  // a key frame every 2 s
    if (choice_.video == "libx264") {
      // More frame threads than this buy little at this size and each holds frames.
      video_->thread_count = kMaxX264Threads;
      // Private options and the header flag below take effect only if they are set before
      // avcodec_open2.
      av_opt_set(video_->priv_data, "preset", X264Preset(settings.quality), 0);
      av_opt_set(video_->priv_data, "crf", "18", 0);
    }
  }
  // Formats with this flag keep the codec's setup data in the file header; the encoder must then
  // put it in its extradata instead of repeating it in the packets.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int code = avcodec_open2(video_, codec, nullptr);
  if (code < 0) return Fail("cannot open the " + choice_.video + " encoder", code);
  video_stream_ = avformat_new_stream(format_, nullptr);
  if (video_stream_ == nullptr) return Fail("cannot add the picture stream", 0);
  video_stream_->time_base = video_->time_base;
  video_stream_->avg_frame_rate = video_->framerate;
  video_stream_->sample_aspect_ratio = video_->sample_aspect_ratio;
  // Copied after opening, because the encoder fills in its extradata while it opens.
  code = avcodec_parameters_from_context(video_stream_->codecpar, video_);
  if (code < 0) return Fail("cannot describe the picture stream", code);

  picture_ = av_frame_alloc();
  if (picture_ == nullptr) return Fail("out of memory", 0);
  picture_->format = video_->pix_fmt;
  picture_->width = settings.width;
  picture_->height = settings.height;
  // Only the 4:2:0 picture owns a buffer. The lossless one borrows the caller's pixels for each
  // call, so it gets no storage here.
  if (!lossless) {
    code = av_frame_get_buffer(picture_, 0);
    if (code < 0) return Fail("out of memory", code);
  }
  return true;
}

bool FfmpegEncoder::OpenAudio(const MediaSettings& settings) {
  const AVCodec* codec = avcodec_find_encoder_by_name(choice_.audio.c_str());
  audio_ = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
  if (audio_ == nullptr) return Fail("no " + choice_.audio + " encoder", 0);
  audio_->sample_rate = settings.audio_rate_hz;
  audio_->time_base = AVRational{1, settings.audio_rate_hz};
  av_channel_layout_default(&audio_->ch_layout, kChannels);
  audio_->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  // FLAC is lossless and has no bit rate to aim for.
  if (settings.kind == MediaKind::kMp4) audio_->bit_rate = kAudioBitRate;
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int code = avcodec_open2(audio_, codec, nullptr);
  if (code < 0) return Fail("cannot open the " + choice_.audio + " encoder", code);
  audio_stream_ = avformat_new_stream(format_, nullptr);
  if (audio_stream_ == nullptr) return Fail("cannot add the sound stream", 0);
  audio_stream_->time_base = audio_->time_base;
  code = avcodec_parameters_from_context(audio_stream_->codecpar, audio_);
  if (code < 0) return Fail("cannot describe the sound stream", code);

  AVChannelLayout stereo{};
  av_channel_layout_default(&stereo, kChannels);
  // Input and output have the same rate, so only the sample format and layout change. Each
  // conversion therefore gives as many samples as it takes, and EncodeAudioFrames relies on that.
  code = swr_alloc_set_opts2(&swr_, &audio_->ch_layout, audio_->sample_fmt, audio_->sample_rate,
                             &stereo, AV_SAMPLE_FMT_S16, settings.audio_rate_hz, 0, nullptr);
  if (code < 0 || (code = swr_init(swr_)) < 0) {
    return Fail("cannot set up the sample conversion", code);
  }
  sound_ = av_frame_alloc();
  if (sound_ == nullptr) return Fail("out of memory", 0);
  // The frame size is known only once the encoder is open. AAC asks for a fixed number of samples
  // per frame; an encoder that takes any number, or names none, gets kVariableAudioFrame.
  const bool variable = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
  const int frame_size = variable || audio_->frame_size <= 0 ? static_cast<int>(kVariableAudioFrame)
                                                             : audio_->frame_size;
  sound_->format = audio_->sample_fmt;
  sound_->sample_rate = audio_->sample_rate;
  // This also serves as the frame size that EncodeAudioFrames cuts the pending sound into.
  sound_->nb_samples = frame_size;
  code = av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
  if (code < 0 || (code = av_frame_get_buffer(sound_, 0)) < 0) return Fail("out of memory", code);
  return true;
}

// Hands one frame to an encoder and writes every packet it has ready, which may be none or may
// belong to earlier frames. A null frame starts the final flush, after which the encoder takes no
// more input. Emptying the encoder on each call leaves it room for the next frame.
bool FfmpegEncoder::Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
  int code = avcodec_send_frame(codec, frame);
  if (code < 0) return Fail("the " + std::string(codec->codec->name) + " encoder failed", code);
  while ((code = avcodec_receive_packet(codec, packet_)) >= 0) {
    if (codec == video_) {
      // Reordered pictures come back under their own pts, so the duration is looked up by pts and
      // not by arrival. Unused slots hold pts -1. The duration is still in the codec's time base
      // here and is rescaled along with the timestamps below.
      for (const Duration& slot : durations_) {
        if (slot.pts == packet_->pts) packet_->duration = slot.duration;
      }
    }
    // Matroska counts in milliseconds, for example, so sample 48000 at 48 kHz becomes 1000.
    av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    // The muxer takes over the packet's data and leaves packet_ blank for the next round. It holds
    // packets back until it can order them across both streams, so sound and pictures need not
    // arrive in strict time order.
    code = av_interleaved_write_frame(format_, packet_);
    if (code < 0) return Fail("cannot write to the file", code);
  }
  // EAGAIN means the encoder wants more input and EOF that the flush is complete; both are normal
  // ends of the loop.
  if (code != AVERROR(EAGAIN) && code != AVERROR_EOF) {
    return Fail("the " + std::string(codec->codec->name) + " encoder failed", code);
  }
  return true;
}

bool FfmpegEncoder::WriteConverted(const uint8_t* picture, int64_t pts, int64_t duration) {
  if (!header_written_ || !error_.empty()) return false;
  const bool lossless = settings_.kind == MediaKind::kMkv;
  if (!lossless) {
    // The encoder may still hold a reference to the last picture's buffer; this switches to a
    // fresh one if so, instead of overwriting a picture not yet encoded.
    int code = av_frame_make_writable(picture_);
    if (code < 0) return Fail("out of memory", code);
    const int width = settings_.width;
    const int height = settings_.height;
    // The planes lie back to back without padding: at 1600x1200, u starts at byte 1,920,000 and v
    // at 2,400,000. The frame's own rows may be padded for alignment, hence the copies by line
    // size.
    const uint8_t* u = picture + static_cast<size_t>(width) * static_cast<size_t>(height);
    const uint8_t* v = u + static_cast<size_t>(width / 2) * static_cast<size_t>(height / 2);
    av_image_copy_plane(picture_->data[0], picture_->linesize[0], picture, width, width, height);
    av_image_copy_plane(picture_->data[1], picture_->linesize[1], u, width / 2, width / 2,
                        height / 2);
    av_image_copy_plane(picture_->data[2], picture_->linesize[2], v, width / 2, width / 2,
                        height / 2);
  } else {
    // FFV1 reads the pixels where they are: 0xRRGGBB words are BGR0 in memory.
    picture_->data[0] = const_cast<uint8_t*>(picture);
    picture_->linesize[0] = settings_.width * 4;
  }
  picture_->pts = pts;
  // The table is reused in a circle: picture 70 goes into slot 6 and overwrites picture 6. It has
  // to be filled before Send, which may return this very picture's packet.
  durations_[video_frames_ % durations_.size()] = Duration{pts, duration};
  ++video_frames_;
  const bool sent = Send(video_, video_stream_, picture_);
  // The pixels belong to the caller and are lent for this call only. The frame has no
  // reference-counted buffer, so an encoder that needs them longer makes its own copy.
  if (lossless) picture_->data[0] = nullptr;
  return sent;
}

// frame_count is in stereo pairs, so twice as many values are copied. The samples are kept here,
// and the caller may reuse its buffer at once.
bool FfmpegEncoder::WriteAudio(const int16_t* samples, size_t frame_count) {
  if (!header_written_ || !error_.empty()) return false;
  audio_pending_.insert(audio_pending_.end(), samples, samples + frame_count * kChannels);
  return EncodeAudioFrames(false);
}

// Cuts the pending sound into encoder frames. Without final, a remainder shorter than a frame
// waits for more; with final, it goes out as a short last frame. With 1500 pairs pending and a
// frame size of 1024, one frame leaves and 476 pairs stay.
bool FfmpegEncoder::EncodeAudioFrames(bool final) {
  const size_t frame_size = static_cast<size_t>(sound_->nb_samples);
  for (;;) {
    const size_t available = (audio_pending_.size() - audio_pending_head_) / kChannels;
    if (available == 0 || (available < frame_size && !final)) break;
    const size_t count = std::min(available, frame_size);
    int code = av_frame_make_writable(sound_);
    if (code < 0) return Fail("out of memory", code);
    const uint8_t* source[1] = {
        reinterpret_cast<const uint8_t*>(audio_pending_.data() + audio_pending_head_)};
    code =
        swr_convert(swr_, sound_->data, static_cast<int>(count), source, static_cast<int>(count));
    if (code < 0) return Fail("sample conversion failed", code);
    const int full_size = sound_->nb_samples;
    // The encoder must see the true length of a short last frame. The full size is put back after
    // Send, since both the next cut and a fresh buffer from av_frame_make_writable are sized by
    // it.
    sound_->nb_samples = static_cast<int>(count);
    sound_->pts = static_cast<int64_t>(audio_frames_);
    const bool sent = Send(audio_, audio_stream_, sound_);
    sound_->nb_samples = full_size;
    if (!sent) return false;
    audio_frames_ += count;
    audio_pending_head_ += count * kChannels;
  }
  // Taken values are removed once they make up at least half the buffer, so no more is moved than
  // is dropped. In the 1500-pair case, 2048 of 3000 values go and 952 move to the front.
  if (audio_pending_head_ > 0 && audio_pending_head_ * 2 >= audio_pending_.size()) {
    audio_pending_.erase(audio_pending_.begin(),
                         audio_pending_.begin() + static_cast<std::ptrdiff_t>(audio_pending_head_));
    audio_pending_head_ = 0;
  }
  return true;
}

bool FfmpegEncoder::AddChapters(const std::vector<Chapter>& chapters) {
  // Both muxers write the chapters with the index at the end (mp4: a chapter list box in
  // the movie header; Matroska: its Chapters element).
  for (const Chapter& chapter : chapters) {
    auto* entry = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (entry == nullptr) return Fail("out of memory", 0);
    entry->id = static_cast<int64_t>(format_->nb_chapters) + 1;
    entry->time_base = AVRational{1, MediaEncoder::kVideoTimeBaseHz};
    entry->start = chapter.start;
    entry->end = chapter.end;
    int count = static_cast<int>(format_->nb_chapters);
    // The container's array takes the pointer, and from then on avformat_free_context frees the
    // entry. The nofree variant keeps the existing array when it cannot grow, so on failure only
    // this entry is released by hand.
    const int code = av_dynarray_add_nofree(&format_->chapters, &count, entry);
    if (code < 0) {
      av_free(entry);
      return Fail("out of memory", code);
    }
    format_->nb_chapters = static_cast<unsigned>(count);
    av_dict_set(&entry->metadata, "title", chapter.title.c_str(), 0);
  }
  return true;
}

// Ends the recording for good, whether or not it succeeds: all encoder state is released either
// way. The counters, the encoder name and the error remain readable afterwards.
bool FfmpegEncoder::Finish(const std::vector<Chapter>& chapters) {
  if (!header_written_) return Fail("the file was never started", 0);
  // The pending sound must go in before its encoder is flushed, and the chapters must be attached
  // before the trailer is written. The chain stops at the first failure, and the file is then
  // closed without a trailer.
  const bool ok = error_.empty() && EncodeAudioFrames(true) &&
                  Send(audio_, audio_stream_, nullptr) && Send(video_, video_stream_, nullptr) &&
                  AddChapters(chapters);
  if (!ok) {
    Abort();
    return false;
  }
  int code = av_write_trailer(format_);
  header_written_ = false;
  // A failed trailer does not return early, because the file still has to be closed and the memory
  // freed; the result comes from error_ at the end.
  if (code < 0) Fail("cannot finish the file", code);
  code = avio_closep(&format_->pb);
  if (code < 0) Fail("cannot close the file", code);
  Close();
  return error_.empty();
}

// Works from any state, even never opened or already finished, so the destructor can call it
// unconditionally. It closes the file but does not delete it.
void FfmpegEncoder::Abort() {
  if (format_ != nullptr && format_->pb != nullptr) avio_closep(&format_->pb);
  header_written_ = false;
  Close();
}

// The output file must be closed first, since freeing the container does not do that. The FFmpeg
// free calls take null and reset their pointers, so a partly opened encoder can be closed, and
// closed again.
void FfmpegEncoder::Close() {
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  av_frame_free(&picture_);
  av_frame_free(&sound_);
  av_packet_free(&packet_);
  swr_free(&swr_);
  if (format_ != nullptr) avformat_free_context(format_);
  format_ = nullptr;
  // The streams belonged to the container and are gone with it.
  video_stream_ = nullptr;
  audio_stream_ = nullptr;
}

}  // namespace
}  // namespace host

// C linkage keeps the symbol name unmangled, so it matches the string in kEncoderPluginEntry, and
// it gives this const object the external linkage it would otherwise lack. The lambda captures
// nothing and so converts to a plain function pointer; whoever calls it owns the new backend and
// can delete it through the virtual destructor.
extern "C" __attribute__((visibility("default"))) const host::EncoderPlugin quirn_encoder_plugin = {
    host::kEncoderPluginVersion,
    []() -> host::EncoderBackend* { return new host::FfmpegEncoder(); },
    host::ChooseFfmpegEncoders,
};
