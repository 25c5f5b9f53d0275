// Decodes a recorded video file with the FFmpeg libraries, for tests that check what a
// recording holds: the picture stream's frames (times, sizes, 0xRRGGBB pixels) and the
// sound stream as 16-bit stereo.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Opens a media file, picks its best video and audio streams and decodes both in one pass over the
// packets into a single DecodedMedia. Each packet goes to the decoder of its stream, which is then
// emptied: pictures go through TakeFrame, sound through TakeAudio. Both helpers convert with a
// context that is made on first use and belongs to DecodeMedia, which frees it at the end. After
// the last packet the decoders are flushed, so frames they held back are kept too.
struct DecodedFrame {
  double time_s = 0;
  int width = 0;
  int height = 0;
  uint64_t hash = 0;             // of the pixels, when they were converted
  std::vector<uint32_t> pixels;  // empty unless kept
};

// Chooses the work done per picture: kNone skips the conversion and leaves hash at 0, kHash
// converts but keeps only the hash, kKeep stores both.
enum class Pixels { kNone, kHash, kKeep };

struct DecodedMedia {
  // Set as the last step of decoding; a file that cannot be opened leaves it false and fills error
  // instead.
  bool ok = false;
  std::string error;
  std::string video_codec;
  std::string audio_codec;
  int sample_aspect_num = 0;
  int sample_aspect_den = 0;
  std::vector<DecodedFrame> frames;
  int audio_rate_hz = 0;
  std::vector<int16_t> audio;  // interleaved stereo
  size_t audio_frames() const { return audio.size() / 2; }
};

namespace media_read_detail {

inline void TakeFrame(const AVFrame* frame, const AVStream* stream, Pixels pixels, SwsContext*& sws,
                      DecodedMedia& media) {
  DecodedFrame out;
  const int64_t pts = frame->best_effort_timestamp;
  out.time_s = static_cast<double>(pts) * av_q2d(stream->time_base);
  out.width = frame->width;
  out.height = frame->height;
  if (pixels != Pixels::kNone) {
    out.pixels.resize(static_cast<size_t>(frame->width) * frame->height);
    // The cached context is reused while size and format stay the same and replaced when they
    // change, hence the pointer by reference. BGR0 bytes read as a little-endian 32-bit value give
    // 0x00RRGGBB.
    sws = sws_getCachedContext(
        sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
        frame->height, AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
    if (frame->colorspace == AVCOL_SPC_BT709) {
      // Limited-range BT.709 in, full-range RGB out, as the stream says.
      const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
      sws_setColorspaceDetails(sws, coefficients, frame->color_range == AVCOL_RANGE_JPEG,
                               coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.pixels.data())};
    const int stride[1] = {frame->width * 4};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, stride);
    uint64_t hash = 1469598103934665603ULL;
    for (uint32_t& pixel : out.pixels) {
      // Clears the unused fourth byte before hashing, so only colour counts. The picture's size is
      // not in the hash.
      pixel &= 0xFFFFFF;
      hash = (hash ^ pixel) * 1099511628211ULL;
    }
    out.hash = hash;
    if (pixels == Pixels::kHash) out.pixels = {};
  }
  media.frames.push_back(std::move(out));
}

// Appends one frame's sound. The converter is set up from the first frame, so later frames must
// share its format, layout and rate; the rate itself is left unchanged.
inline void TakeAudio(const AVFrame* frame, SwrContext*& swr, DecodedMedia& media) {
  if (swr == nullptr) {
    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, 2);
    AVChannelLayout input{};
    av_channel_layout_copy(&input, &frame->ch_layout);
    swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, frame->sample_rate, &input,
                        static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    swr_init(swr);
    av_channel_layout_uninit(&input);
  }
  const size_t offset = media.audio.size();
  media.audio.resize(offset + static_cast<size_t>(frame->nb_samples) * 2);
  // Taken after the resize, which may move the samples to new storage.
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(media.audio.data() + offset)};
  const int converted =
      swr_convert(swr, out, frame->nb_samples, const_cast<const uint8_t**>(frame->extended_data),
                  frame->nb_samples);
  // Cuts the buffer back to what was converted: 1024 samples per channel keep 2048 values, and a
  // negative error result keeps none.
  media.audio.resize(offset + static_cast<size_t>(std::max(converted, 0)) * 2);
}

}  // namespace media_read_detail

inline DecodedMedia DecodeMedia(const std::string& path, Pixels pixels) {
  DecodedMedia media;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    media.error = "cannot open " + path;
    return media;
  }
  avformat_find_stream_info(format, nullptr);
  const int video_index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audio_index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  AVCodecContext* decoders[2] = {nullptr, nullptr};
  const int indices[2] = {video_index, audio_index};
  for (int i = 0; i < 2; ++i) {
    if (indices[i] < 0) continue;
    const AVCodecParameters* parameters = format->streams[indices[i]]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    decoders[i] = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoders[i], parameters);
    avcodec_open2(decoders[i], codec, nullptr);
    (i == 0 ? media.video_codec : media.audio_codec) = codec->name;
  }
  if (video_index >= 0) {
    const AVRational aspect =
        av_guess_sample_aspect_ratio(format, format->streams[video_index], nullptr);
    media.sample_aspect_num = aspect.num;
    media.sample_aspect_den = aspect.den;
  }
  if (decoders[1] != nullptr) media.audio_rate_hz = decoders[1]->sample_rate;
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // One packet may yield no frame or several, so this reads until the decoder reports that it
  // needs more input or has ended; both are negative results.
  auto drain = [&](int which) {
    while (avcodec_receive_frame(decoders[which], frame) >= 0) {
      if (which == 0) {
        media_read_detail::TakeFrame(frame, format->streams[video_index], pixels, sws, media);
      } else {
        media_read_detail::TakeAudio(frame, swr, media);
      }
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    const int which = packet->stream_index == video_index   ? 0
                      : packet->stream_index == audio_index ? 1
                                                            : -1;
    if (which >= 0 && decoders[which] != nullptr) {
      avcodec_send_packet(decoders[which], packet);
      drain(which);
    }
    av_packet_unref(packet);
  }
  // A null packet tells a decoder that the input is over, so it releases the frames it still holds
  // for reordering. Without this the end of the recording would be lost.
  for (int i = 0; i < 2; ++i) {
    if (decoders[i] == nullptr) continue;
    avcodec_send_packet(decoders[i], nullptr);
    drain(i);
    avcodec_free_context(&decoders[i]);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  sws_freeContext(sws);
  swr_free(&swr);
  // Closed last, because the flush above still reads the video stream's time base from it.
  avformat_close_input(&format);
  media.ok = true;
  return media;
}

}  // namespace testing_support
