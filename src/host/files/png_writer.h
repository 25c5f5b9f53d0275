// Writes a frame as an 8-bit RGB PNG at its own scanline resolution.
#pragma once

#include <filesystem>
#include <string>

#include "pc/observer.h"

namespace host {

// False (with a reason in error) when the file cannot be written.
bool WritePng(const std::filesystem::path& path, const pc::Frame& frame, std::string& error);

}  // namespace host
