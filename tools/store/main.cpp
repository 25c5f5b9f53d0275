// quirn-store: lists, extracts and replaces the pictures of the store at the tail of a
// file (the quirn program, or a bare store), and writes a store of labelled test pictures.
// Failures print one line on stderr and exit with 1; a wrong command line exits with 2.
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/picture_store.h"
#include "store_png.h"
#include "store_summary.h"
#include "test_pattern.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "usage: quirn-store list FILE\n"
    "       quirn-store extract FILE INDEX OUT.png\n"
    "       quirn-store replace FILE INDEX IN.png\n"
    "       quirn-store make-test OUT\n"
    "FILE is the quirn program or any file whose last 1554432 bytes are a picture store;\n"
    "INDEX is a record number 0-23. PNGs are 320x200 with an 8-bit palette.\n";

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
  if (command == "list" && args.size() == 2) return List(args[1]);
  if (command == "make-test" && args.size() == 2) return MakeTest(args[1]);
  if ((command == "extract" || command == "replace") && args.size() == 4) {
    int index = 0;
    if (!ParseIndex(args[2], index)) {
      std::fprintf(stderr, "quirn-store: bad picture index '%s' (0-23)\n", args[2].c_str());
      return kExitUsage;
    }
    return command == "extract" ? Extract(args[1], index, args[3])
                                : Replace(args[1], index, args[3]);
  }
  return Usage();
}
