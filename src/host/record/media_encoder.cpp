// The recorder's side of MediaEncoder: picture conversion here, the container and encoders
// in the FFmpeg plugin (ffmpeg/ffmpeg_encoder.cpp), loaded on the first use.
#include "host/record/media_encoder.h"

#include <cctype>
#include <cstring>
#include <mutex>

#include "host/record/encoder_plugin.h"
#include "host/record/plugin_loader.h"

#include <dlfcn.h>

namespace host {
namespace {

std::string Lower(std::string text) {
  // The cast to unsigned char comes first because tolower is undefined for negative values, which
  // bytes above 127 become where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The plugin's entry, loaded once; null with the reason in error.
const EncoderPlugin* LoadEncoderPlugin(std::string& error) {
  static std::once_flag once;
  static const EncoderPlugin* plugin = nullptr;
  static std::string failure;
  // Runs once per process and concurrent first callers wait for it. A failed load is remembered
  // too: plugin stays null and failure keeps the reason, so later calls repeat that answer without
  // trying again.
  std::call_once(once, [] {
    void* handle = OpenPlugin(kEncoderPluginFile, failure);
    if (handle == nullptr) return;
    const auto* entry = static_cast<const EncoderPlugin*>(dlsym(handle, kEncoderPluginEntry));
    // dlsym returns an untyped pointer, so the version must match before anything else in entry is
    // used; only then is it published through plugin.
    if (entry == nullptr || entry->version != kEncoderPluginVersion) {
      failure = std::string(kEncoderPluginFile) + " is not this build's recorder";
      return;
    }
    plugin = entry;
  });
  if (plugin == nullptr) error = failure;
  return plugin;
}

}  // namespace

std::optional<MediaKind> MediaKindOf(const std::filesystem::path& path) {
  // extension() takes the last dot and what follows: "a.b.MP4" gives ".mp4". A name without an
  // extension gives an empty string and ends at nullopt.
  const std::string extension = Lower(path.extension().string());
  if (extension == ".mp4") return MediaKind::kMp4;
  if (extension == ".mkv") return MediaKind::kMkv;
  return std::nullopt;
}

EncoderChoice ChooseEncoders(MediaKind kind, std::string& error) {
  const EncoderPlugin* plugin = LoadEncoderPlugin(error);
  if (plugin == nullptr) return {};
  return plugin->choose(kind, error);
}

MediaEncoder::MediaEncoder() = default;

MediaEncoder::~MediaEncoder() {
  Abort();
}

bool MediaEncoder::Open(const std::filesystem::path& path, const MediaSettings& settings) {
  // Kept before anything can fail, since WriteVideo later builds its converter from these
  // settings.
  settings_ = settings;
  const EncoderPlugin* plugin = LoadEncoderPlugin(error_);
  if (plugin == nullptr) return false;
  // The backend stays in place even if its Open fails, so a non-null backend_ does not mean an
  // open file; is_open() asks the backend itself.
  backend_.reset(plugin->create());
  if (backend_->Open(path, settings)) return true;
  error_ = backend_->error();
  return false;
}

// For 640x400, 256,000 pixels make 1,024,000 bytes as kMkv and 256,000 + 2 * 64,000 = 384,000
// otherwise. The quarter matches a width/2 x height/2 plane only when both sizes are even.
size_t PictureConverter::ConvertedSize() const {
  const auto pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  return kind_ == MediaKind::kMkv ? pixels * 4 : pixels + 2 * (pixels / 4);
}

void PictureConverter::Convert(const uint32_t* pixels, int source_width, int source_height,
                               std::vector<uint8_t>& out) {
  out.resize(ConvertedSize());
  // Bars (if any): the left one's width, even so that chroma samples do not straddle.
  const int left = ((width_ - picture_width_) / 2) & ~1;
  if (kind_ == MediaKind::kMkv) {
    // On a little-endian machine a 0xRRGGBB word lies in memory as B, G, R, 0, already the BGR0
    // order, so this branch only moves pixels.
    auto* words = reinterpret_cast<uint32_t*>(out.data());
    if (source_width == width_ && source_height == height_) {
      std::memcpy(words, pixels, out.size());
    } else if (picture_width_ == width_) {
      scaler_.Scale(pixels, source_width, source_height, words, width_, height_);
    } else {
      // Scale packs its output rows with no gap, while rows in out are width_ apart, so a picture
      // between bars goes through scaled_ and is copied row by row.
      scaled_.resize(static_cast<size_t>(picture_width_) * static_cast<size_t>(height_));
      scaler_.Scale(pixels, source_width, source_height, scaled_.data(), picture_width_, height_);
      // A reused buffer still holds the previous picture, because resize does not clear existing
      // bytes; the bars need this fill.
      std::memset(words, 0, out.size());
      for (int y = 0; y < height_; ++y) {
        std::memcpy(words + static_cast<size_t>(y) * width_ + left,
                    scaled_.data() + static_cast<size_t>(y) * picture_width_,
                    static_cast<size_t>(picture_width_) * 4);
      }
    }
    return;
  }
  const size_t luma = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  uint8_t* y = out.data();
  uint8_t* u = y + luma;
  uint8_t* v = u + luma / 4;
  if (picture_width_ != width_) {
    // Black: Y 16, no colour difference.
    std::memset(y, 16, luma);
    // U and V are adjacent, each luma / 4 bytes, so one fill of luma / 2 covers both.
    std::memset(u, 128, luma / 2);
  }
  // Chroma has half the columns, hence left / 2. A 1440-wide picture in a 1920-wide stream starts
  // at luma column 240 and chroma column 120.
  yuv_scaler_.Scale(
      pixels, source_width, source_height, picture_width_, height_,
      YuvPlanes{y + left, u + left / 2, v + left / 2, width_, width_ / 2, width_ / 2});
}

bool MediaEncoder::WriteVideo(const uint32_t* pixels, int source_width, int source_height,
                              int64_t pts, int64_t duration) {
  if (!is_open()) return false;
  if (!converter_) {
    converter_.emplace(settings_.kind, settings_.width, settings_.height, settings_.picture_width);
  }
  converter_->Convert(pixels, source_width, source_height, converted_);
  return WriteConverted(converted_.data(), pts, duration);
}

// No length is passed along, so picture must hold the full ConvertedSize() bytes for the settings
// given to Open.
bool MediaEncoder::WriteConverted(const uint8_t* picture, int64_t pts, int64_t duration) {
  return backend_ != nullptr && backend_->WriteConverted(picture, pts, duration);
}

bool MediaEncoder::WriteAudio(const int16_t* samples, size_t frame_count) {
  return backend_ != nullptr && backend_->WriteAudio(samples, frame_count);
}

bool MediaEncoder::Finish(const std::vector<Chapter>& chapters) {
  if (backend_ == nullptr) return false;
  return backend_->Finish(chapters);
}

void MediaEncoder::Abort() {
  if (backend_ != nullptr) backend_->Abort();
}

bool MediaEncoder::is_open() const {
  return backend_ != nullptr && backend_->is_open();
}

// The backend's message wins when it has one; error_ covers a plugin that did not load. The
// reference may belong to the backend, so another Open can invalidate it.
const std::string& MediaEncoder::error() const {
  return backend_ != nullptr && !backend_->error().empty() ? backend_->error() : error_;
}

const std::string& MediaEncoder::video_encoder_name() const {
  // Static, so that the returned reference stays valid when there is no backend.
  static const std::string none;
  return backend_ != nullptr ? backend_->video_encoder_name() : none;
}

uint64_t MediaEncoder::video_frames() const {
  return backend_ != nullptr ? backend_->video_frames() : 0;
}

uint64_t MediaEncoder::audio_frames() const {
  return backend_ != nullptr ? backend_->audio_frames() : 0;
}

}  // namespace host
