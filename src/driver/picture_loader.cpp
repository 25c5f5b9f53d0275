// The picture loader: open the program file, seek to the record counted from the end,
// read pixels and palette into heap buffers, install the palette range, draw every
// non-transparent pixel as MxPutPixel does, in row order, give everything back.
#include "driver/picture_loader.h"

#include <cstring>

#include "driver/picture_store.h"
#include "modex/modex.h"
#include "pc/services.h"
#include "toolkit/shadow_palette.h"

namespace {

constexpr int64_t kStoreBytes = driver::kPictureStoreBytes;
constexpr int64_t kRecordBytes = driver::kPictureRecordBytes;
constexpr size_t kPixelBytes = driver::kPicturePixelBytes;
constexpr size_t kPaletteBytes = driver::kPicturePaletteBytes;
constexpr uint16_t kWidth = driver::kPictureWidth;
constexpr uint16_t kHeight = driver::kPictureHeight;

}  // namespace

void LoadPicture(std::string_view Label, uint8_t Index, uint8_t OffsetX, uint8_t OffsetY,
                 uint8_t First, uint8_t Last, uint8_t Mode, uint8_t Transparent) {
  static_cast<void>(Label);  // names the picture for the caller's reading only
  const int Handle = pc::DosOpen("QUIRN.EXE");
  // Without the program file there is no picture to draw.
  if (Handle < 0) return;
  uint8_t* Pixels = pc::HeapAlloc(kPixelBytes);
  uint8_t* Palette = pc::HeapAlloc(kPaletteBytes);
  // Bytes the file cannot supply stay 0, so a missing record draws colour 0. A file shorter
  // than the store puts the record before the file's start, which DOS refuses to seek to.
  std::memset(Pixels, 0, kPixelBytes);
  std::memset(Palette, 0, kPaletteBytes);
  const int64_t Position = pc::DosFileSize(Handle) - kStoreBytes + Index * kRecordBytes;
  if (pc::DosSeek(Handle, Position)) {
    pc::DosRead(Handle, Pixels, kPixelBytes);
    pc::DosRead(Handle, Palette, kPaletteBytes);
  }

  if (Mode == 1 || Mode == 2) {
    for (int i = First; i <= Last; ++i) {
      MxSetColor(static_cast<uint8_t>(i), Palette[3 * i], Palette[3 * i + 1], Palette[3 * i + 2]);
    }
  }
  if ((Mode == 2 || Mode == 3) && First <= Last) {
    std::memcpy(ShadowPalette + 3 * First, Palette + 3 * First, 3 * (Last - First + 1));
  }

  for (uint16_t Row = 0; Row < kHeight; ++Row) {
    MxPutPixelRow(OffsetX, static_cast<uint16_t>(OffsetY + Row), Pixels + Row * kWidth, kWidth,
                  Transparent);
  }

  pc::HeapFree(Palette);
  pc::HeapFree(Pixels);
  pc::DosClose(Handle);
}
