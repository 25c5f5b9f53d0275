// Reads a whole gzip-compressed file (a plain file is read as it is, as gzip itself does).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fontgen {

// The decompressed contents of `path`; nothing on failure, with the reason in *error.
std::optional<std::vector<uint8_t>> ReadGzipFile(const std::string& path, std::string* error);

}  // namespace fontgen
