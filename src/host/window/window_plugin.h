// The window host as a plugin (quirn-window.so): SDL2 and everything it brings (X11,
// Wayland, PulseAudio, ALSA: some forty shared libraries) are mapped only when a window is
// opened, so that --help and headless runs start without them. The plugin takes the rest of
// the hosts (sessions, recorders, the machine) from the program that loads it, which
// exports them; both are built together from one tree, so the entry point is C++.
#pragma once

#include <filesystem>

#include "host/cli/options.h"

namespace host {

struct WindowPlugin {
  int version;  // kWindowPluginVersion: a plugin from another build is refused
  int (*run)(const Options& options, const std::filesystem::path& executable);
};

inline constexpr int kWindowPluginVersion = 1;
inline constexpr char kWindowPluginFile[] = "quirn-window.so";
inline constexpr char kWindowPluginEntry[] = "quirn_window_plugin";

}  // namespace host
