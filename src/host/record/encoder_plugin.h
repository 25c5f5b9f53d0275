// The seam between the recorder and FFmpeg. FFmpeg and its codecs are well over a hundred
// shared libraries; they live in a plugin (quirn-record.so) that is loaded only when a
// recording starts, so that a run without --record never maps them. The plugin and the
// programs are built together from one tree, so the interface is a C++ abstract class
// handed out by one C entry point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/record/media_encoder.h"

namespace host {

// One recording's container and encoders (MediaEncoder's FFmpeg side).
class EncoderBackend {
 public:
  virtual ~EncoderBackend() = default;
  virtual bool Open(const std::filesystem::path& path, const MediaSettings& settings) = 0;
  // One picture already converted by PictureConverter.
  virtual bool WriteConverted(const uint8_t* picture, int64_t pts, int64_t duration) = 0;
  virtual bool WriteAudio(const int16_t* samples, size_t frame_count) = 0;
  virtual bool Finish(const std::vector<Chapter>& chapters) = 0;
  virtual void Abort() = 0;
  virtual bool is_open() const = 0;
  virtual const std::string& error() const = 0;
  virtual const std::string& video_encoder_name() const = 0;
  virtual uint64_t video_frames() const = 0;
  virtual uint64_t audio_frames() const = 0;
};

// What the plugin exports under kEncoderPluginEntry.
struct EncoderPlugin {
  int version;  // kEncoderPluginVersion: a plugin from another build is refused
  EncoderBackend* (*create)();
  EncoderChoice (*choose)(MediaKind kind, std::string& error);
};

inline constexpr int kEncoderPluginVersion = 1;
inline constexpr char kEncoderPluginFile[] = "quirn-record.so";
inline constexpr char kEncoderPluginEntry[] = "quirn_encoder_plugin";

}  // namespace host
