// quirn-forge: generates the show's pictures or its modules, deterministically, for the build.
#include <cstdio>
#include <string_view>

#include "forge/forge.h"

namespace {

constexpr std::string_view kUsage =
    "usage: quirn-forge pictures OUT_DIR\n"
    "       quirn-forge songs SONGS_DIR OUT_DIR\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "pictures" && argc == 3) return forge::ForgePictures(argv[2]);
  if (command == "songs" && argc == 4) return forge::ForgeSongs(argv[2], argv[3]);
  std::fputs(kUsage.data(), stderr);
  return 2;
}
