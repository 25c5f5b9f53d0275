// libFuzzer target: the readers of a program file with a picture store at its tail. The
// input's first bytes choose LoadPicture's arguments, a record index and the file's size
// around a whole store; the rest are the file's first bytes (zeros follow). The start-up
// check, the in-memory and on-disk readers, an in-place record replacement and the demo's
// LoadPicture all run on that file.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/picture_loader.h"
#include "driver/picture_store.h"
#include "host/app/package_check.h"
#include "modex/modex.h"
#include "modex/mx_state.h"
#include "pc/heap.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "toolkit/shadow_palette.h"

namespace {

// LoadPicture's arguments, the index the readers are asked for, and the file's shape.
struct Header {
  uint8_t load_index, offset_x, offset_y, first, last, mode, transparent;
  int8_t reader_index;
  uint8_t shape;     // bit 0: the file is the content alone, without the padding
  uint8_t size_low;  // with size_high: the file's size minus 4,096 below a store
  uint8_t size_high;
};
constexpr size_t kHeaderBytes = 11;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "store_fuzz: %s\n", what);
  std::abort();
}

const std::filesystem::path& WorkFile() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quirn-store-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / "program";
  }();
  return path;
}

void CheckReaders(const std::vector<uint8_t>& file, int index) {
  driver::StoreError error = driver::StoreError::kNone;
  const bool whole = file.size() >= driver::kPictureStoreBytes;
  const auto record = driver::ParseRecord(file, index, &error);
  if (record.has_value() != (whole && index >= 0 && index < driver::kPictureCount)) {
    Fault("ParseRecord answered against the file's size");
  }
  const auto store = driver::ParseStore(file, &error);
  if (store.has_value() != whole) Fault("ParseStore answered against the file's size");
  if (record && std::memcmp(record->pixels.data(), (*store)[index].pixels.data(),
                            driver::kPicturePixelBytes) != 0) {
    Fault("ParseRecord and ParseStore disagree");
  }

  const auto from_disk = driver::ReadRecordFile(WorkFile(), index, &error);
  if (from_disk.has_value() != record.has_value()) Fault("ReadRecordFile and ParseRecord disagree");
  if (from_disk && (from_disk->pixels != record->pixels || from_disk->palette != record->palette)) {
    Fault("ReadRecordFile read other bytes than ParseRecord");
  }
  const auto store_from_disk = driver::ReadStoreFile(WorkFile(), &error);
  if (store_from_disk.has_value() != whole) Fault("ReadStoreFile answered against the size");

  if (record) {
    // Replacing a record with itself changes nothing; a different one is read back as written.
    driver::PictureRecord changed = *record;
    changed.pixels[0] ^= 0xFF;
    changed.palette[767] ^= 0x3F;
    if (!driver::ReplaceRecordFile(WorkFile(), index, changed, &error)) Fault("replace failed");
    const auto back = driver::ReadRecordFile(WorkFile(), index, &error);
    if (!back || back->pixels != changed.pixels || back->palette != changed.palette) {
      Fault("a replaced record does not read back");
    }
    if (std::filesystem::file_size(WorkFile()) != file.size()) Fault("replace changed the size");
    if (!driver::ReplaceRecordFile(WorkFile(), index, *record, &error)) Fault("restore failed");
  }
}

void CheckLoadPicture(const Header& h) {
  // One machine in Mode X for the whole process (making one and setting the mode cost most
  // of an input's time); each input draws on page 0 over what the last one left.
  static pc::Machine& machine = *[] {
    pc::MachineConfig config;
    config.profile = pc::CostProfileId::kInstant;
    config.dos_directory = WorkFile().parent_path();
    config.executable_path = WorkFile();
    auto* made = new pc::Machine(config);
    pc::ScopedCurrentMachine current(*made);
    MxResetState();
    if (!MxSetMode(0, 320, 200, 4)) Fault("no Mode X");
    return made;
  }();
  pc::ScopedCurrentMachine current(machine);
  MxSetDrawPage(0);
  ShadowPalette = pc::HeapAlloc(768);
  LoadPicture("FUZZ.DAT", h.load_index, h.offset_x, h.offset_y, h.first, h.last, h.mode,
              h.transparent);
  pc::HeapFree(ShadowPalette);
  ShadowPalette = nullptr;
  if (machine.heap().block_count() != 0) Fault("LoadPicture kept heap blocks");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderBytes) return 0;
  Header h;
  std::memcpy(&h, data, kHeaderBytes);
  const uint8_t* content = data + kHeaderBytes;
  const size_t content_bytes = size - kHeaderBytes;
  size_t file_bytes = content_bytes;
  if ((h.shape & 1) == 0) {
    const size_t around = static_cast<size_t>(h.size_high << 8 | h.size_low) % 8192;
    file_bytes = std::max(content_bytes, driver::kPictureStoreBytes - 4096 + around);
  }
  // One buffer for the process: a fresh 1.5 MB vector per input is mostly page faults.
  static std::vector<uint8_t> file;
  file.assign(file_bytes, 0);
  std::copy_n(content, content_bytes, file.begin());
  if (std::FILE* out = std::fopen(WorkFile().c_str(), "wb")) {
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
  } else {
    Fault("cannot write the work file");
  }

  const host::PackageCheck check = host::CheckPackage(WorkFile());
  const bool sizes_match = check.file_bytes == check.image_bytes + driver::kPictureStoreBytes;
  // image_bytes is 0 only when the file is no ELF file at all. A file of the right size
  // may still be refused, for a damaged palette only.
  const bool right_size = check.image_bytes != 0 && sizes_match;
  const bool palette_refusal = check.message.find(" is damaged (") != std::string::npos;
  if (check.ok ? !right_size : (right_size && !palette_refusal)) {
    Fault("CheckPackage's verdict does not follow its sizes");
  }
  if (!check.ok && check.message.rfind("quirn: ", 0) != 0) Fault("message without 'quirn: '");
  CheckReaders(file, h.reader_index);
  CheckLoadPicture(h);
  return 0;
}
