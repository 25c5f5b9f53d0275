// The service entry points of services.h: each is one call into the BIOS, DOS, heap or
// console runtime of the current machine, and a safe point that costs the profile's
// service time before it does its work.
#include "pc/services.h"

#include "pc/bios/bios.h"
#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/heap.h"
#include "pc/machine.h"

namespace pc {
namespace {

Machine& Service() {
  Machine& machine = *CurrentMachine();
  machine.ServiceCall();
  return machine;
}

}  // namespace

void BiosSetVideoMode(uint8_t mode) {
  Service().bios().SetVideoMode(mode);
}
const uint8_t* BiosGetFontPointer(uint8_t bh) {
  return Service().bios().FontPointer(bh);
}
void BiosSetCursor(uint8_t row, uint8_t column) {
  Service().bios().SetCursor(row, column);
}
uint32_t BiosTickCount() {
  return Service().bios().tick_count();
}

int DosOpen(std::string_view name) {
  return Service().dos().Open(name);
}
int64_t DosFileSize(int handle) {
  return Service().dos().FileSize(handle);
}
bool DosSeek(int handle, int64_t position) {
  return Service().dos().Seek(handle, position);
}
int64_t DosRead(int handle, void* destination, size_t count) {
  return Service().dos().Read(handle, destination, count);
}
void DosClose(int handle) {
  Service().dos().Close(handle);
}
void DosWriteStdout(std::string_view text) {
  Service().dos().WriteStdout(text);
}
void DosExit(int exit_code) {
  Service().dos().Exit(exit_code);
}
DosTime DosGetTime() {
  return Service().dos().GetTime();
}

uint8_t* HeapAlloc(size_t size_bytes) {
  return Service().heap().Allocate(size_bytes);
}
void HeapFree(uint8_t* block) {
  Service().heap().Free(block);
}

void TextColor(uint8_t color) {
  Service().crt().TextColor(color);
}
void TextBackground(uint8_t color) {
  Service().crt().TextBackground(color);
}
void ClrScr() {
  Service().crt().ClrScr();
}
void Write(std::string_view text) {
  Service().crt().Write(text);
}
void WriteLn(std::string_view text) {
  Service().crt().WriteLn(text);
}
void TextMode(uint8_t mode) {
  Service().crt().TextMode(mode);
}
// A busy delay is exact: its own safe points are the clock running, with no service cost.
void Delay(uint32_t delay_ms) {
  CurrentMachine()->crt().Delay(delay_ms);
}
void BusyWait(int64_t duration_ps) {
  CurrentMachine()->Delay(duration_ps);
}
bool KeyPressed() {
  return Service().crt().KeyPressed();
}
uint8_t ReadKey() {
  return Service().crt().ReadKey();
}
uint16_t Random(uint16_t range) {
  return Service().crt().Random(range);
}
void Randomize() {
  Service().crt().Randomize();
}

}  // namespace pc
