// Plugins: shared modules built with the programs and loaded only when needed, found beside
// the running program (the build tree) or in the install's plugin folder.
#pragma once

#include <string>

namespace host {

// The plugin's handle (never closed: it stays for the life of the process), or null with
// the reason in error ("cannot load ...", for the caller to
// prefix).
void* OpenPlugin(const char* file_name, std::string& error);

}  // namespace host
