// The X server's extension list, read over a connection of our own: SDL's connection is not
// exposed before a window exists, and the list is all that is needed.
#include "host/window/hardware_gl.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace host {

bool OffersHardwareGl(const std::vector<std::string>& extensions) {
  const auto has = [&](const char* name) {
    return std::find(extensions.begin(), extensions.end(), name) != extensions.end();
  };
  return has("GLX") && (has("DRI3") || has("DRI2") || has("NV-GLX"));
}

bool XServerMayOfferHardwareGl() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return true;
  int count = 0;
  char** names = XListExtensions(display, &count);
  const bool listed = names != nullptr;
  std::vector<std::string> extensions;
  for (int i = 0; i < count && listed; ++i) extensions.emplace_back(names[i]);
  if (listed) XFreeExtensionList(names);
  XCloseDisplay(display);
  return !listed || OffersHardwareGl(extensions);
}

}  // namespace host
