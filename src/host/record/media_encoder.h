// A video file written through the FFmpeg libraries (in a plugin loaded at the first Open
// or ChooseEncoders, see encoder_plugin.h): one picture stream and one stereo
// sound stream, muxed into .mp4 (H.264 + AAC, for ordinary players and editors) or .mkv
// (FFV1 + FLAC, lossless). It knows nothing of the machine: pictures arrive as 0xRRGGBB
// pixels with their times, sound as 16-bit stereo frames at the stream's rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/options.h"
#include "host/record/frame_scaler.h"
#include "host/record/yuv_scaler.h"

namespace host {

class EncoderBackend;

enum class MediaKind { kMp4, kMkv };

// The kind a file name asks for, by its extension (case-insensitive); nullopt otherwise.
std::optional<MediaKind> MediaKindOf(const std::filesystem::path& path);

struct MediaSettings {
  MediaKind kind = MediaKind::kMkv;
  int width = 0;
  int height = 0;
  int picture_width = 0;  // the picture's part of each row, centred (0: all of it)
  // The shape of one stored pixel, so that players show the picture at 4:3.
  int pixel_aspect_num = 1;
  int pixel_aspect_den = 1;
  int audio_rate_hz = 48000;
  double nominal_fps = 70.0;  // a hint for the encoder's rate control; times rule
  RecordQuality quality = RecordQuality::kFast;  // H.264's preset
};

// The picture encoder a kind uses here: libx264 for .mp4 when the FFmpeg build has it,
// otherwise the first other H.264 encoder that opens. Empty with a one-line reason in
// error when there is none.
struct EncoderChoice {
  std::string video;
  std::string audio;
  std::string note;  // a fallback the viewer should know about
};
EncoderChoice ChooseEncoders(MediaKind kind, std::string& error);

// Turns frames into what a stream's picture encoder takes: its size, and 4:2:0 BT.709 planes
// for H.264 or BGR0 words for FFV1. It holds scratch state: one per thread, on any thread.
class PictureConverter {
 public:
  // picture_width: the picture's part of each row, centred between black bars (0: all).
  PictureConverter(MediaKind kind, int width, int height, int picture_width = 0)
      : kind_(kind),
        width_(width),
        height_(height),
        picture_width_(picture_width > 0 && picture_width < width ? picture_width : width) {}
  // The bytes Convert makes: H.264: Y (width x height), then U and V (width/2 x height/2
  // each), rows packed; FFV1: width x height words.
  size_t ConvertedSize() const;
  // pixels (source_width x source_height, 0xRRGGBB) scaled by nearest neighbour into out.
  void Convert(const uint32_t* pixels, int source_width, int source_height,
               std::vector<uint8_t>& out);

 private:
  MediaKind kind_;
  int width_;
  int height_;
  int picture_width_;
  std::vector<uint32_t> scaled_;  // FFV1 between bars
  YuvScaler yuv_scaler_;          // H.264: scaled and converted in one step
  FrameScaler scaler_;            // FFV1
};

// A named stretch of the file, in picture time units (1 / kVideoTimeBaseHz s).
struct Chapter {
  std::string title;
  int64_t start = 0;
  int64_t end = 0;
};

class MediaEncoder {
 public:
  // Picture times are in units of 1 / kVideoTimeBaseHz seconds.
  static constexpr int kVideoTimeBaseHz = 90'000;

  MediaEncoder();
  ~MediaEncoder();
  MediaEncoder(const MediaEncoder&) = delete;
  MediaEncoder& operator=(const MediaEncoder&) = delete;
  // Creates path (the container is chosen by settings.kind, not by the name) and opens
  // both encoders; false with a one-line error().
  bool Open(const std::filesystem::path& path, const MediaSettings& settings);
  // One picture (source_width x source_height pixels, 0xRRGGBB, scaled to the stream's
  // size by nearest neighbour) shown from pts for duration.
  bool WriteVideo(const uint32_t* pixels, int source_width, int source_height, int64_t pts,
                  int64_t duration);
  // The same with a picture a PictureConverter for this stream has made (on another thread).
  bool WriteConverted(const uint8_t* picture, int64_t pts, int64_t duration);
  const MediaSettings& settings() const { return settings_; }
  // Stereo frames (left, right, ...) continuing the sound stream.
  bool WriteAudio(const int16_t* samples, size_t frame_count);
  // Drains the encoders and writes the index, with chapters if any (in order, not
  // overlapping); false with error().
  bool Finish(const std::vector<Chapter>& chapters = {});
  // Closes the file without finishing it (the caller removes it).
  void Abort();

  bool is_open() const;
  const std::string& error() const;
  const std::string& video_encoder_name() const;
  uint64_t video_frames() const;
  uint64_t audio_frames() const;

 private:
  MediaSettings settings_;
  std::unique_ptr<EncoderBackend> backend_;    // made by the FFmpeg plugin at Open
  std::optional<PictureConverter> converter_;  // WriteVideo's
  std::vector<uint8_t> converted_;
  std::string error_;  // loading the plugin failed
};

}  // namespace host
