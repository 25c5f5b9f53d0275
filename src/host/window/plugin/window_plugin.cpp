// The entry point of quirn-window.so: RunWindow (window_host.cpp) behind a C symbol.
#include "host/window/window_plugin.h"
#include "host/window/window_host.h"

extern "C" __attribute__((visibility("default"))) const host::WindowPlugin quirn_window_plugin = {
    host::kWindowPluginVersion,
    host::RunWindow,
};
