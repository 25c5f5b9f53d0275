// Whole-file gzip reading through zlib's gzread.
#include "gzip_file.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace fontgen {

// Pulls a file through zlib in 16 KB chunks, appending each to one vector until a read returns
// zero; a failed open or read returns nothing and sets *error.
std::optional<std::vector<uint8_t>> ReadGzipFile(const std::string& path, std::string* error) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = std::string("cannot open: ") + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<uint8_t> contents;
  uint8_t chunk[16384];
  for (;;) {
    const int count = gzread(file, chunk, sizeof chunk);
    if (count < 0) {
      int code = 0;
      *error = std::string("cannot decompress: ") + gzerror(file, &code);
      // Closed only after the message is copied, because gzerror's string belongs to the open
      // handle.
      gzclose(file);
      return std::nullopt;
    }
    if (count == 0) break;
    contents.insert(contents.end(), chunk, chunk + count);
  }
  gzclose(file);
  return contents;
}

}  // namespace fontgen
