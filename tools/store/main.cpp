// quirn-store: lists, extracts and replaces the pictures of the store at the tail of a
// file (the quirn program, or a bare store), and writes a store of labelled test pictures.
// A replacement must keep the rules the part that loads the record relies on. Failures
// print one line on stderr and exit with 1 with the file untouched; a wrong command line
// exits with 2. Every file is written under a temporary name beside its target and put in
// place only when complete (host::OutputFile), after the target was checked; SIGINT, SIGTERM
// and SIGHUP leave every target as it was and exit with 128 + the signal.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/picture_store.h"
#include "forge/constraints.h"
#include "forge/pictures/all_pictures.h"
#include "host/files/output_file.h"
#include "host/session/stop_signals.h"
#include "store_png.h"
#include "store_summary.h"
#include "test_pattern.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "usage: quirn-store list [FILE]\n"
    "       quirn-store extract FILE DIR\n"
    "       quirn-store extract FILE INDEX OUT.png\n"
    "       quirn-store replace FILE INDEX IN.png\n"
    "       quirn-store make-test OUT\n"
    "FILE is the quirn program (by default the one beside quirn-store) or any file whose\n"
    "last 1554432 bytes are a picture store; INDEX is a record number 0-23. PNGs are\n"
    "320x200 with an 8-bit palette; a replacement must keep its record's colour rules.\n";

int Usage() {
  std::fputs(kUsage.data(), stderr);
  return kExitUsage;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "quirn-store: %s\n", message.c_str());
  return kExitFailure;
}

// The line of a refused or failed output, which already names the program.
int FailOutput(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  return kExitFailure;
}

// A stop signal arrived: nothing was put in place.
int Interrupted() {
  std::fprintf(stderr, "quirn-store: interrupted; nothing written\n");
  return 128 + host::StopSignalNumber();
}

// Writes bytes to path as a whole or not at all.
int WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  host::OutputFile file;
  if (!file.Open(path, "quirn-store")) return FailOutput(file.error());
  file.Write(bytes.data(), bytes.size());
  if (host::StopSignalled()) return Interrupted();
  if (!file.Commit()) return FailOutput(file.error());
  return 0;
}

int FailStore(const std::string& path, driver::StoreError error) {
  return Fail(path + ": " + std::string(driver::StoreErrorText(error)));
}

// A record number: decimal digits only, 0..23.
bool ParseIndex(std::string_view text, int& index) {
  if (text.empty()) return false;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), index);
  return code == std::errc() && end == text.data() + text.size() && text[0] != '-' && index >= 0 &&
         index < driver::kPictureCount;
}

int List(const std::string& path) {
  driver::StoreError error = driver::StoreError::kNone;
  const auto records = driver::ReadStoreFile(path, &error);
  if (!records) return FailStore(path, error);
  std::printf("%s\n", store::ListHeading().c_str());
  for (int k = 0; k < driver::kPictureCount; ++k) {
    std::printf("%s\n", store::ListLine(k, (*records)[k]).c_str());
  }
  return 0;
}

// The quirn program beside this tool.
std::string DefaultProgram() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("quirn") : (self.parent_path() / "quirn").string();
}

int ExtractAll(const std::string& path, const std::string& dir) {
  driver::StoreError error = driver::StoreError::kNone;
  const auto records = driver::ReadStoreFile(path, &error);
  if (!records) return FailStore(path, error);
  // The directory is made when missing; anything else in its place is an error.
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec)) std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) return Fail(dir + " is not a directory");
  // Every target is checked before the first is written.
  for (int k = 0; k < driver::kPictureCount; ++k) {
    const std::string refused = host::CheckOutputTarget(
        std::filesystem::path(dir) / forge::PictureFileName(k), "quirn-store");
    if (!refused.empty()) return FailOutput(refused);
  }
  std::string message;
  for (int k = 0; k < driver::kPictureCount; ++k) {
    if (host::StopSignalled()) return Interrupted();
    const std::filesystem::path out = std::filesystem::path(dir) / forge::PictureFileName(k);
    if (!store::WriteRecordPng(out, (*records)[k], message)) {
      return host::StopSignalled() ? Interrupted() : Fail(message);
    }
  }
  return 0;
}

int Extract(const std::string& path, int index, const std::string& png_path) {
  driver::StoreError error = driver::StoreError::kNone;
  const auto record = driver::ReadRecordFile(path, index, &error);
  if (!record) return FailStore(path, error);
  std::string message;
  if (!store::WriteRecordPng(png_path, *record, message)) {
    return host::StopSignalled() ? Interrupted() : Fail(message);
  }
  return 0;
}

int Replace(const std::string& path, int index, const std::string& png_path) {
  // The program file is replaced as a whole (a link is followed, the file it names replaced);
  // whether it may be is known before anything is read.
  const std::string refused = host::CheckOutputTarget(path, "quirn-store");
  if (!refused.empty()) return FailOutput(refused);
  std::string message;
  const auto record = store::ReadRecordPng(png_path, message);
  if (host::StopSignalled()) return Interrupted();
  if (!record) return Fail(message);
  driver::StoreError error = driver::StoreError::kNone;
  auto records = driver::ReadStoreFile(path, &error);
  if (!records) return FailStore(path, error);
  (*records)[index] = *record;
  // The record's own rules, and those of the records it must agree with (the loop frames
  // share one palette, as do the two Christmas pictures).
  std::vector<int> checked = {index};
  if (index >= 1 && index <= 4) checked = {1, 2, 3, 4};
  if (index == 19 || index == 20) checked = {19, 20};
  std::string faults;
  for (int k : checked) {
    for (const std::string& fault : forge::CheckRecord(k, *records)) {
      faults += (faults.empty() ? "" : "; ") + fault;
    }
  }
  if (!faults.empty())
    return Fail(png_path + " cannot replace record " + std::to_string(index) + ": " + faults);
  // The whole file with the record changed: read, patched in memory, written as a new file
  // (which keeps the old one's mode, so a program stays executable).
  std::vector<uint8_t> bytes;
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!in) return FailStore(path, driver::StoreError::kCannotOpen);
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return FailStore(path, driver::StoreError::kReadFailed);
    bytes.resize(static_cast<size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), in.get()) != bytes.size()) {
      return FailStore(path, driver::StoreError::kReadFailed);
    }
  }
  const std::optional<uint64_t> offset = driver::StoreOffset(bytes.size());
  if (!offset) return FailStore(path, driver::StoreError::kTooShort);
  uint8_t* at = bytes.data() + *offset + static_cast<uint64_t>(index) * driver::kPictureRecordBytes;
  std::copy(record->pixels.begin(), record->pixels.end(), at);
  std::copy(record->palette.begin(), record->palette.end(), at + driver::kPicturePixelBytes);
  return WriteWhole(path, bytes);
}

int MakeTest(const std::string& path) {
  const std::string refused = host::CheckOutputTarget(path, "quirn-store");
  if (!refused.empty()) return FailOutput(refused);
  return WriteWhole(path, driver::SerializeStore(store::MakeTestStore()));
}

}  // namespace

int main(int argc, char** argv) {
  // Stop signals are remembered and checked before a file is put in place; SIGXFSZ is
  // ignored, so a file-size limit is a write error.
  host::InstallStopSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string& command = args[0];
  if ((command == "-h" || command == "--help" || command == "help") && args.size() == 1) {
    std::fputs(kUsage.data(), stdout);
    return 0;
  }
  if (command == "list" && args.size() <= 2)
    return List(args.size() == 2 ? args[1] : DefaultProgram());
  if (command == "extract" && args.size() == 3) return ExtractAll(args[1], args[2]);
  if (command == "make-test" && args.size() == 2) return MakeTest(args[1]);
  if ((command == "extract" || command == "replace") && args.size() == 4) {
    int index = 0;
    if (!ParseIndex(args[2], index)) {
      std::fprintf(stderr, "quirn-store: bad picture index '%s' (0-23)\n", args[2].c_str());
      return kExitFailure;
    }
    if (command == "extract") {
      const std::string refused = host::CheckOutputTarget(args[3], "quirn-store");
      if (!refused.empty()) return FailOutput(refused);
    }
    return command == "extract" ? Extract(args[1], index, args[3])
                                : Replace(args[1], index, args[3]);
  }
  return Usage();
}
