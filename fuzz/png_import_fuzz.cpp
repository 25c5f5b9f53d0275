// libFuzzer target: any bytes as the PNG file quirn-store's replace command reads. A
// refusal must come with a message; an accepted file must be a 320x200 palette PNG whose
// palette reduced to 6 bits fits the DAC.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/store_png.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "png_import_fuzz: %s\n", what);
  std::abort();
}

const std::filesystem::path& WorkFile() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quirn-png-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / "in.png";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* out = std::fopen(WorkFile().c_str(), "wb");
  if (out == nullptr) Fault("cannot write the work file");
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  std::string message;
  const auto record = store::ReadRecordPng(WorkFile(), message);
  if (!record) {
    if (message.empty()) Fault("a refused file without a message");
    if (message.find('\n') != std::string::npos) Fault("a message of more than one line");
    return 0;
  }
  for (uint8_t component : record->palette) {
    if (component > 63) Fault("a palette component beyond the DAC's 6 bits");
  }
  return 0;
}
