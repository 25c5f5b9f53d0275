// Whether the X server can give this process a GL that is not Mesa's software rasteriser.
// Mesa renders on the GPU through the server's DRI3 or DRI2 extension and NVIDIA's driver
// through its NV-GLX; without any of them (Xvfb, a framebuffer-only server) every GL context
// is drawn on the CPU, which the window host learns here without loading a GL driver.
#pragma once

#include <string>
#include <vector>

namespace host {

// From the names of the server's extensions: one of DRI3, DRI2 or NV-GLX, and GLX itself.
bool OffersHardwareGl(const std::vector<std::string>& extensions);

// Asks the X server named by DISPLAY (one short connection of its own). True when it offers
// a hardware GL or cannot be asked: then only a context can tell.
bool XServerMayOfferHardwareGl();

}  // namespace host
