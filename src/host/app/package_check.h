// The start-up check of the program file: it must be exactly its own ELF image followed by
// a complete picture store, or the demo would read pictures from the wrong bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "driver/picture_store.h"

namespace host {

using driver::kPictureStoreBytes;

struct PackageCheck {
  bool ok = false;
  uint64_t image_bytes = 0;  // the ELF image, when the file is one
  uint64_t file_bytes = 0;
  std::string message;  // one line, starting with "quirn: ", when not ok
};

// Where the ELF image in the file at path ends: the largest end of the headers, the section
// header table, any section's file data (NOBITS sections have none) and any segment's file
// data. nullopt when the file cannot be read or is no ELF file.
std::optional<uint64_t> ElfImageBytes(const std::filesystem::path& path);
// The same for a file's bytes in memory.
std::optional<uint64_t> ElfImageBytes(std::span<const uint8_t> file);

// Checks that the file at path is its ELF image and a complete picture store, nothing more,
// and that every record's palette components are 0..63.
PackageCheck CheckPackage(const std::filesystem::path& path);
// The same verdict for a file's bytes in memory; name stands for the file in the message.
PackageCheck CheckPackage(std::span<const uint8_t> file, const std::filesystem::path& name);

}  // namespace host
