// The other side of bench/modplay_vs_libxmp.py: a module rendered by libxmp at 44.1 kHz with
// linear interpolation into a 16-bit stereo WAV file, as a whole process, the way
// quirn-modplay --rate 44100 --seconds N --wav renders it (written under a temporary name,
// flushed to disk and renamed, like quirn-modplay's outputs).
//   quirn-xmp-render IN.mod OUT.wav SECONDS
//   quirn-xmp-render --length IN.mod   (prints the song's length in milliseconds)
#include <unistd.h>
#include <xmp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRateHz = 44'100;
constexpr int kChunkFrames = 4096;

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--length") {
    xmp_context context = xmp_create_context();
    if (xmp_load_module(context, argv[2]) != 0) return 1;
    xmp_start_player(context, kRateHz, 0);
    xmp_frame_info info{};
    xmp_get_frame_info(context, &info);
    std::printf("%d\n", info.total_time);
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: quirn-xmp-render IN.mod OUT.wav SECONDS | --length IN.mod\n");
    return 2;
  }
  xmp_context context = xmp_create_context();
  if (xmp_load_module(context, argv[1]) != 0) {
    std::fprintf(stderr, "quirn-xmp-render: %s: libxmp cannot load it\n", argv[1]);
    return 1;
  }
  xmp_start_player(context, kRateHz, 0);
  xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
  const long frames = std::lround(std::atof(argv[3]) * kRateHz);
  const std::string temporary = std::string(argv[2]) + ".partial";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return 1;
  std::vector<uint8_t> header;
  const uint32_t data_bytes = static_cast<uint32_t>(frames) * 4;
  header.insert(header.end(), {'R', 'I', 'F', 'F'});
  PutLe(header, 36 + data_bytes, 4);
  header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(header, 16, 4);
  PutLe(header, 1, 2);
  PutLe(header, 2, 2);
  PutLe(header, kRateHz, 4);
  PutLe(header, kRateHz * 4, 4);
  PutLe(header, 4, 2);
  PutLe(header, 16, 2);
  header.insert(header.end(), {'d', 'a', 't', 'a'});
  PutLe(header, data_bytes, 4);
  std::fwrite(header.data(), 1, header.size(), file);
  std::vector<int16_t> buffer(2 * kChunkFrames);
  for (long done = 0; done < frames; done += kChunkFrames) {
    const int n = static_cast<int>(std::min<long>(kChunkFrames, frames - done));
    xmp_play_buffer(context, buffer.data(), n * 4, 0);
    std::fwrite(buffer.data(), 4, static_cast<size_t>(n), file);
  }
  const bool ok = std::fflush(file) == 0 && fsync(fileno(file)) == 0 && std::fclose(file) == 0;
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  return ok && std::rename(temporary.c_str(), argv[2]) == 0 ? 0 : 1;
}
