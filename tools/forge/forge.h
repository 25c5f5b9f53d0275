// The forge's two jobs, run at build time: the 24 pictures of the store and the five
// modules. Each writes its outputs under out_dir and returns a process exit code (0 when
// every output was written and passed its checks; otherwise one line on stderr per fault).
#pragma once

#include <filesystem>

namespace forge {

int ForgePictures(const std::filesystem::path& out_dir);
int ForgeSongs(const std::filesystem::path& songs_dir, const std::filesystem::path& out_dir);

}  // namespace forge
