// libFuzzer target: the demo's LoadPicture on a program file in memory. The input is
// store_fuzz's (fuzz/store_input.h): LoadPicture's seven arguments choose the record, where
// it is drawn, the palette range and mode and the transparent colour; the file's size
// decides where the store lies (or that it is missing). The picture is drawn in Mode X on
// one machine whose DOS opens the image in memory; LoadPicture must give back every heap
// block and file handle.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/picture_loader.h"
#include "modex/modex.h"
#include "modex/mx_state.h"
#include "pc/dos.h"
#include "pc/heap.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "store_input.h"
#include "toolkit/shadow_palette.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "picture_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Header h;
  const std::vector<uint8_t>* file = fuzz::ProgramFile(data, size, &h);
  if (file == nullptr) return 0;
  // One machine in Mode X for the whole process (making one and setting the mode cost most
  // of an input's time); each input draws on page 0 over what the last one left. The file
  // buffer is the same for every input, so the machine's DOS may keep pointing at it.
  static pc::Machine& machine = *[file] {
    pc::MachineConfig config;
    config.profile = pc::CostProfileId::kInstant;
    // An empty folder of its own: the program opens no other file.
    config.dos_directory = std::filesystem::temp_directory_path() /
                           ("quirn-picture-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config.dos_directory);
    config.memory_files.push_back({"QUIRN.EXE", file});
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
  if (machine.dos().open_file_count() != 0) Fault("LoadPicture kept a file open");
  return 0;
}
