// The contact sheet: all 24 records through their own palettes at twice their size, four
// to a row, each under a bar with its index and label.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "driver/picture_store.h"

namespace forge::pictures {

bool WriteContactSheet(const std::filesystem::path& path,
                       std::span<const driver::PictureRecord> records, std::string& message);

}  // namespace forge::pictures
