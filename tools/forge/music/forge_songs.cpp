// Temporary: replaced by the song compiler.
#include <cstdio>

#include "forge/forge.h"

namespace forge {

int ForgeSongs(const std::filesystem::path&, const std::filesystem::path&) {
  std::fputs("quirn-forge: the songs are not written yet\n", stderr);
  return 1;
}

}  // namespace forge
