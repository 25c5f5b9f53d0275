// quirn-store: lists, extracts and replaces the pictures of the store at the tail of a
// file (the quirn program, or a bare store), and writes a store of labelled test pictures.
// A replacement must keep the rules the part that loads the record relies on. Failures
// print one line on stderr and exit with 1 with the file untouched; a wrong command line
// exits with 2.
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
  std::string message;
  for (int k = 0; k < driver::kPictureCount; ++k) {
    const std::filesystem::path out = std::filesystem::path(dir) / forge::PictureFileName(k);
    if (!store::WriteRecordPng(out, (*records)[k], message)) return Fail(message);
  }
  return 0;
}

int Extract(const std::string& path, int index, const std::string& png_path) {
  driver::StoreError error = driver::StoreError::kNone;
  const auto record = driver::ReadRecordFile(path, index, &error);
  if (!record) return FailStore(path, error);
  std::string message;
  if (!store::WriteRecordPng(png_path, *record, message)) return Fail(message);
  return 0;
}

int Replace(const std::string& path, int index, const std::string& png_path) {
  std::string message;
  const auto record = store::ReadRecordPng(png_path, message);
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
  if (!driver::ReplaceRecordFile(path, index, *record, &error)) return FailStore(path, error);
  return 0;
}

int MakeTest(const std::string& path) {
  const std::vector<driver::PictureRecord> records = store::MakeTestStore();
  driver::StoreError error = driver::StoreError::kNone;
  if (!driver::WriteStoreFile(path, records, &error)) return FailStore(path, error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
    return command == "extract" ? Extract(args[1], index, args[3])
                                : Replace(args[1], index, args[3]);
  }
  return Usage();
}
