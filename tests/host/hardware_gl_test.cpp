// Which X servers can give a hardware GL, from their extension names: Mesa's DRI3 or DRI2,
// or NVIDIA's NV-GLX, each beside GLX; anything else is drawn by Mesa on the CPU.
#include "host/window/hardware_gl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

TEST(HardwareGl, FromTheServersExtensions) {
  struct Case {
    const char* what;
    std::vector<std::string> extensions;
    bool hardware;
  };
  const Case kCases[] = {
      {"Xvfb", {"BIG-REQUESTS", "Composite", "GLX", "MIT-SHM", "RANDR", "RENDER", "XTEST"}, false},
      {"Xorg with Mesa's DRI3", {"DRI2", "DRI3", "GLX", "MIT-SHM", "Present"}, true},
      {"an older server with DRI2 only", {"DRI2", "GLX"}, true},
      {"NVIDIA's driver", {"GLX", "NV-CONTROL", "NV-GLX"}, true},
      {"no GLX at all", {"DRI3", "MIT-SHM"}, false},
      {"nothing", {}, false},
      {"names are exact", {"GLX", "XDRI3", "DRI2x"}, false},
  };
  for (const Case& c : kCases) EXPECT_EQ(OffersHardwareGl(c.extensions), c.hardware) << c.what;
}

}  // namespace
}  // namespace host
