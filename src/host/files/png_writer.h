// Writes a frame as an 8-bit RGB PNG at its own scanline resolution.
#pragma once

#include <filesystem>
#include <string>

#include "host/files/output_file.h"
#include "pc/observer.h"

namespace host {

// Writes the file as an OutputFile (complete or not at all); false (with a reason in error,
// without the path) when it cannot be written.
bool WritePng(const std::filesystem::path& path, const pc::Frame& frame, std::string& error,
              Existing existing = Existing::kReplace);

}  // namespace host
