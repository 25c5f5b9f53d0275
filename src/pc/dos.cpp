// DOS file services on host files. Names are matched case-insensitively against the
// entries of the program's directory, as DOS's upper-case names meet a Linux directory;
// "QUIRN.EXE" is the running program's own file wherever it lies.
#include "pc/dos.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "pc/bios/bios.h"
#include "pc/machine.h"

namespace pc {
namespace {

// Compared without regard to case in Resolve, so "quirn.exe" matches as well.
constexpr std::string_view kProgramName = "QUIRN.EXE";

char ToUpperAscii(char c) {
  // Only a-z change, whatever the host locale; bytes above 0x7F compare as they are.
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The size test comes first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ToUpperAscii(x) == ToUpperAscii(y);
         });
}

bool IsNameCharacter(char c) {
  constexpr std::string_view kForbidden = " \"*+,/:;<=>?[\\]|";
  // The cast keeps bytes from 0x80 up, negative where char is signed, from being rejected as
  // control characters.
  return static_cast<unsigned char>(c) > 0x20 && kForbidden.find(c) == std::string_view::npos;
}

}  // namespace

Dos::Dos(Machine& machine) : machine_(machine) {}

Dos::~Dos() {
  for (OpenFile& open : files_) {
    if (open.file != nullptr) std::fclose(open.file);
  }
}

// Splits at the first dot, so the base can't hold one; a second dot lands in the extension and
// fails there: "A.B.C" gives base "A" and extension "B.C".
bool Dos::IsValidName(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  // A trailing dot is refused: "README" passes, "README." does not.
  if (dot != std::string_view::npos && extension.empty()) return false;
  return std::all_of(base.begin(), base.end(), IsNameCharacter) &&
         std::all_of(extension.begin(), extension.end(),
                     [](char c) { return c != '.' && IsNameCharacter(c); });
}

std::optional<std::filesystem::path> Dos::Resolve(std::string_view name) const {
  const MachineConfig& config = machine_.config();
  // With no executable path configured, the name is looked up in the directory like any other.
  if (EqualsIgnoringCase(name, kProgramName) && !config.executable_path.empty()) {
    return config.executable_path;
  }
  std::error_code error;
  // With the error code, a directory that can't be opened yields an empty range instead of
  // throwing, and the name counts as not found.
  for (const auto& entry : std::filesystem::directory_iterator(config.dos_directory, error)) {
    const std::string entry_name = entry.path().filename().string();
    if (!EqualsIgnoringCase(entry_name, name)) continue;
    // A subdirectory of the same name is passed over and the search goes on. If two files differ
    // only in case, the first one the host lists wins.
    if (entry.is_regular_file(error)) return entry.path();
  }
  return std::nullopt;
}

int Dos::Open(std::string_view name) {
  if (!IsValidName(name)) return -1;
  // The lowest free slot is taken but filled only on success, so a failed open uses up no handle.
  const auto slot = std::find_if(files_.begin(), files_.end(),
                                 [](const OpenFile& open) { return !open.is_open(); });
  if (slot == files_.end()) return -1;  // DOS error 4: too many open files
  const int handle = kFirstFileHandle + static_cast<int>(slot - files_.begin());
  // Memory files come before the host directory and hide a file of the same name there. Only the
  // pointer is stored, so the bytes must outlive the handle.
  for (const MachineConfig::MemoryFile& file : machine_.config().memory_files) {
    if (file.bytes != nullptr && EqualsIgnoringCase(name, file.name)) {
      *slot = OpenFile{nullptr, file.bytes, 0};
      return handle;
    }
  }
  const std::optional<std::filesystem::path> path = Resolve(name);
  if (!path) return -1;
  std::FILE* file = std::fopen(path->c_str(), "rb");
  if (file == nullptr) return -1;
  *slot = OpenFile{file, nullptr, 0};
  return handle;
}

Dos::OpenFile* Dos::Find(int handle) {
  // Handle 5 maps to slot 0 and 24 to slot 19; the standard handles 0-4 go negative and are
  // refused.
  const int index = handle - kFirstFileHandle;
  if (index < 0 || index >= kMaxOpenFiles || !files_[index].is_open()) return nullptr;
  return &files_[index];
}

int64_t Dos::FileSize(int handle) {
  OpenFile* open = Find(handle);
  if (open == nullptr) return -1;
  if (open->memory != nullptr) return static_cast<int64_t>(open->memory->size());
  // This moves the host stream but not open->position, which Read applies again before reading.
  if (fseeko(open->file, 0, SEEK_END) != 0) return -1;
  return ftello(open->file);
}

bool Dos::Seek(int handle, int64_t position) {
  OpenFile* open = Find(handle);
  if (open == nullptr || position < 0) return false;
  open->position = position;
  return true;
}

int64_t Dos::Read(int handle, void* destination, size_t count) {
  OpenFile* open = Find(handle);
  if (open == nullptr) return -1;
  if (count == 0) return 0;
  if (open->memory != nullptr) {
    const std::vector<uint8_t>& bytes = *open->memory;
    // Besides reporting the end of the file, this keeps the subtraction below from wrapping
    // around.
    if (static_cast<uint64_t>(open->position) >= bytes.size()) return 0;
    // With 10 bytes, position 8 and count 5, this reads 2.
    const size_t read = std::min(count, bytes.size() - static_cast<size_t>(open->position));
    std::memcpy(destination, bytes.data() + open->position, read);
    open->position += static_cast<int64_t>(read);
    return static_cast<int64_t>(read);
  }
  // The position is kept here and applied on each read, so a seek past the end simply
  // reads nothing.
  if (fseeko(open->file, open->position, SEEK_SET) != 0) return 0;
  const size_t read = std::fread(destination, 1, count, open->file);
  open->position += static_cast<int64_t>(read);
  return static_cast<int64_t>(read);
}

void Dos::Close(int handle) {
  OpenFile* open = Find(handle);
  if (open == nullptr) return;
  // Memory bytes are not owned here, so only a host stream needs closing; the reset then frees the
  // slot for reuse.
  if (open->file != nullptr) std::fclose(open->file);
  *open = OpenFile{};
}

int Dos::open_file_count() const {
  return static_cast<int>(std::count_if(files_.begin(), files_.end(),
                                        [](const OpenFile& open) { return open.is_open(); }));
}

void Dos::WriteStdout(std::string_view text) {
  constexpr char kTab = '\t';
  constexpr int kTabStop = 8;
  Bios& bios = machine_.bios();
  for (const char c : text) {
    if (c != kTab) {
      bios.WriteTeletype(static_cast<uint8_t>(c));
      continue;
    }
    // The console device expands a tab to spaces up to the next multiple of eight columns.
    do {
      // Runs at least once: column 5 takes three spaces, column 8 a full eight.
      bios.WriteTeletype(' ');
    } while (bios.data().cursor_column % kTabStop != 0);
  }
}

void Dos::Exit(int exit_code) {
  // Unwinds the stack as an exception, so destructors run on the way to whoever catches
  // ProgramExit.
  throw ProgramExit{exit_code};
}

DosTime Dos::TimeFromTicks(uint32_t ticks) {
  constexpr int64_t kHundredthsPerDay = 24LL * 3600 * 100;
  // Multiplying before dividing keeps the fraction, and 64 bits hold even the largest tick count.
  // 1092 ticks give 5997 hundredths, or 0:00:59.97.
  int64_t hundredths =
      static_cast<int64_t>(ticks) * 65536 * 100 / 1'193'182;  // PIT clocks per tick / rate
  // Counts of a day or more stay at 23:59:59.99, so the hour never reaches 24.
  hundredths = std::min(hundredths, kHundredthsPerDay - 1);
  DosTime time{};
  time.hundredths = static_cast<uint8_t>(hundredths % 100);
  const int64_t seconds = hundredths / 100;
  time.second = static_cast<uint8_t>(seconds % 60);
  time.minute = static_cast<uint8_t>(seconds / 60 % 60);
  time.hour = static_cast<uint8_t>(seconds / 3600);
  return time;
}

DosTime Dos::GetTime() const {
  return TimeFromTicks(machine_.bios().tick_count());
}

}  // namespace pc
