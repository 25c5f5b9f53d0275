// The song compiler: a parsed song text becomes a Module, its instruments synthesised, its
// tracks laid into patterns with their transpositions, its notes turned into periods.
#pragma once

#include <optional>
#include <string>

#include "forge/music/module_writer.h"
#include "forge/music/song_text.h"

namespace forge {

// Nothing, with error set, when a track, pattern, sample or note is missing or out of range.
std::optional<Module> CompileSong(const SongText& song, std::string& error);

// Reads and compiles a song file; error starts with the file name.
std::optional<Module> CompileSongFile(const std::string& path, SongText* parsed,
                                      std::string& error);

}  // namespace forge
