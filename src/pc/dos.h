// DOS services over the program's directory: read-only files by 8.3 name behind a table of
// handles, the standard output text stream, program exit and the time of day.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/services.h"

namespace pc {

class Machine;

class Dos {
 public:
  // Handles 0-4 are the standard devices; files get the handles from 5 upwards.
  static constexpr int kFirstFileHandle = 5;
  static constexpr int kMaxOpenFiles = 20;

  explicit Dos(Machine& machine);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // INT 21h AH=3Dh (read-only): a handle, or -1 when the name is not 8.3, no such file
  // exists or every handle is in use.
  int Open(std::string_view name);
  // AX=4202h with a zero offset, then back: the size in bytes; the position is kept.
  int64_t FileSize(int handle);
  // AX=4200h: an absolute position, which may lie past the end of the file.
  bool Seek(int handle, int64_t position);
  // AH=3Fh: the number of bytes read, 0 at the end of the file, -1 for a bad handle.
  int64_t Read(int handle, void* destination, size_t count);
  // AH=3Eh; closing a bad handle does nothing.
  void Close(int handle);
  // AH=40h on handle 1: each byte through the BIOS teletype at the cursor; a tab becomes
  // spaces up to the next multiple of eight columns.
  void WriteStdout(std::string_view text);
  // AH=4Ch.
  [[noreturn]] void Exit(int exit_code);
  // AH=2Ch: the time of day from the BIOS tick count.
  DosTime GetTime() const;

  int open_file_count() const;

  // Whether `name` is a DOS file name: 1-8 characters, optionally a dot and 1-3 more, none
  // of them a space, a path separator or a wildcard.
  static bool IsValidName(std::string_view name);
  // The DOS time of a tick count: ticks of 65,536 / 1,193,182 s since midnight.
  static DosTime TimeFromTicks(uint32_t ticks);

 private:
  // A host file, or a file in memory (MachineConfig::memory_files).
  struct OpenFile {
    std::FILE* file = nullptr;
    const std::vector<uint8_t>* memory = nullptr;
    int64_t position = 0;
    bool is_open() const { return file != nullptr || memory != nullptr; }
  };

  std::optional<std::filesystem::path> Resolve(std::string_view name) const;
  OpenFile* Find(int handle);

  Machine& machine_;
  std::array<OpenFile, kMaxOpenFiles> files_{};
};

}  // namespace pc
