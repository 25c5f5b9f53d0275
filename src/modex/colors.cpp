// The DAC's colour registers: one entry at a time, or a run of entries in one string
// transfer through the data port, which advances to the next entry after every third byte.
#include "modex/modex.h"
#include "modex/mx_ports.h"
#include "pc/access.h"

using namespace mx;

void MxSetColor(uint8_t Index, uint8_t R, uint8_t G, uint8_t B) {
  pc::Out8(kDacWriteIndex, Index);
  pc::Out8(kDacData, R);
  pc::Out8(kDacData, G);
  pc::Out8(kDacData, B);
}

void MxGetColor(uint8_t Index, uint16_t& R, uint16_t& G, uint16_t& B) {
  pc::Out8(kDacReadIndex, Index);
  R = pc::In8(kDacData);
  G = pc::In8(kDacData);
  B = pc::In8(kDacData);
}

// A range with First above Last is ignored: its byte count would wrap to a run of nearly
// 64 KB, far beyond any source buffer.
void MxLoadColors(const uint8_t* Source, uint8_t First, uint8_t Last, uint16_t WaitRetrace) {
  if (First > Last) return;
  if (WaitRetrace != 0) MxWaitRetrace();
  pc::Out8(kDacWriteIndex, First);
  const int byte_count = (Last - First + 1) * 3;
  for (int i = 0; i < byte_count; ++i) pc::Out8(kDacData, Source[i]);
}

void MxReadColors(uint8_t* Dest, uint8_t First, uint8_t Last) {
  if (First > Last) return;
  pc::Out8(kDacReadIndex, First);
  const int byte_count = (Last - First + 1) * 3;
  for (int i = 0; i < byte_count; ++i) Dest[i] = pc::In8(kDacData);
}
