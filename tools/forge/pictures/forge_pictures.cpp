// Temporary: replaced by the picture forge.
#include <cstdio>

#include "forge/forge.h"

namespace forge {

int ForgePictures(const std::filesystem::path&) {
  std::fputs("quirn-forge: the pictures are not written yet\n", stderr);
  return 1;
}

}  // namespace forge
