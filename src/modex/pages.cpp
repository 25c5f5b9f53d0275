// The draw page, the shown page, pixel-exact panning and the vertical retrace waits that
// pace every page flip.
#include "modex/modex.h"
#include "modex/mx_ports.h"
#include "modex/mx_state.h"
#include "pc/access.h"

using namespace mx;

namespace {

// Poll loops on input status 1 bit 3, as one bus call each.
void WhileInRetrace() {
  pc::WaitInputStatus(kVerticalRetraceBit, 0);
}

void UntilRetrace() {
  pc::WaitInputStatus(kVerticalRetraceBit, kVerticalRetraceBit);
}

// The CRTC latches the start address at the start of the vertical retrace, so it is
// written outside one (low byte first) and takes effect at the next one.
void ProgramStartAndWait(uint16_t start) {
  WhileInRetrace();
  OutIndexed(kCrtcIndex, kCrtcStartLow, static_cast<uint8_t>(start));
  OutIndexed(kCrtcIndex, kCrtcStartHigh, static_cast<uint8_t>(start >> 8));
  UntilRetrace();
}

}  // namespace

void MxSetDrawPage(uint16_t Page) {
  if (Page >= g_mx.PageCount) return;
  g_mx.DrawPage = Page;
  g_mx.DrawAddress = g_mx.PageOffset[Page];
}

uint16_t MxGetDrawPage() {
  return g_mx.DrawPage;
}

void MxShowPage(uint16_t Page) {
  if (Page >= g_mx.PageCount) return;
  g_mx.ShownPage = Page;
  ProgramStartAndWait(static_cast<uint16_t>(g_mx.PageOffset[Page] + g_mx.ViewOffset));
  pc::Report(pc::DemoEventKind::kPageShown, Page);
}

uint16_t MxGetShownPage() {
  return g_mx.ShownPage;
}

void MxSetView(uint16_t Page, uint16_t X, uint16_t Y) {
  if (Page >= g_mx.PageCount || Y > g_mx.PanLimitY || X > g_mx.PanLimitX) return;
  g_mx.ViewOffset = static_cast<uint16_t>(Y * g_mx.BytesPerLine + (X >> 2));
  g_mx.ViewX = X;
  g_mx.ViewY = Y;
  g_mx.ShownPage = Page;
  ProgramStartAndWait(static_cast<uint16_t>(g_mx.ViewOffset + g_mx.PageOffset[Page]));
  // The last status read reset the attribute flip-flop, so 3C0h takes an index now. In
  // 256-colour modes one panning unit is half a pixel.
  pc::Out8(kAttrIndexData, kAttrPanning);
  pc::Out8(kAttrIndexData, static_cast<uint8_t>((X & 3) * 2));
  pc::Report(pc::DemoEventKind::kPageShown, Page);
}

uint16_t MxViewX() {
  return g_mx.ViewX;
}
uint16_t MxViewY() {
  return g_mx.ViewY;
}

void MxWaitRetrace() {
  // Never returns inside a retrace that was already running: only at the start of a new one.
  WhileInRetrace();
  UntilRetrace();
}
