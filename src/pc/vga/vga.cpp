// Power-on state, the port dispatch of 3B0h-3DFh and the register inspection methods.
#include "pc/vga/vga.h"

#include <bit>

#include "pc/machine.h"
#include "pc/vga/beam.h"

namespace pc {

static_assert(std::endian::native == std::endian::little,
              "the interleaved planes keep plane n in byte n of each word");

using namespace vga;

// make_unique value-initialises the planes, so they start as zeros. The frame clock is not started
// here: that waits for PowerOn, which reads the machine's time.
Vga::Vga(Machine& machine)
    : machine_(machine), planes_(std::make_unique<std::array<uint32_t, kPlaneSize>>()) {
  wanting_.reserve(16);
}

void Vga::PowerOn() {
  planes_->fill(0);
  latch_ = 0;
  misc_ = 0;
  feature_control_ = 0;
  vga_enable_ = 1;
  seq_index_ = 0;
  seq_.fill(0);
  gc_index_ = 0;
  gc_.fill(0);
  crtc_index_ = 0;
  crtc_.fill(0);
  attr_ = AttributeState{};
  dac_ = DacState{};
  // Derives the memory window and write path from the registers, so it has to run after they are
  // cleared.
  UpdateDecode();
  colors_dirty_ = true;
  start_latched_ = false;
  next_start_address_ = 0;
  frame_start_address_ = 0;
  frame_number_ = 0;
  // The default timing is also what ComputeFrameTiming falls back to for zeroed registers: a
  // horizontal total of 0 gives 0 + 5 = 5 characters per line, below its minimum of 16.
  clock_.SetTiming(FrameTiming{});
  BeginFrame(machine_.now_ps(), true);
  AskObservers();
}

uint8_t Vga::InputStatus0() const {
  // Bit 4, the switch sense, reads 1 with a colour monitor attached.
  return 0x10;
}

uint8_t Vga::In(uint16_t port) {
  switch (port) {
    case kPortAttrIndexData:
      return ReadAttributeIndex();
    case kPortAttrDataRead:
      // The sequencer, graphics and CRTC indexes are masked when written; this one is checked at
      // the read instead, and an index past the last register reads 0.
      return attr_.index < kAttrCount ? attr_.regs[attr_.index] : 0x00;
    // A write to this port sets misc_, but a read returns input status 0; misc_ reads back through
    // kPortMiscRead.
    case kPortMiscWrite:
      return InputStatus0();
    case kPortVgaEnable:
      return vga_enable_;
    case kPortSeqIndex:
      return seq_index_;
    case kPortSeqData:
      return seq_[seq_index_];
    case kPortDacPelMask:
      return dac_.pel_mask;
    case kPortDacReadIndex:
      return dac_.read_mode ? 0x03 : 0x00;
    case kPortDacWriteIndex:
      return dac_.write_index;
    case kPortDacData:
      return ReadDacData();
    case kPortFeatureRead:
      return feature_control_;
    case kPortMiscRead:
      return misc_;
    case kPortGcIndex:
      return gc_index_;
    case kPortGcData:
      return gc_[gc_index_];
    case kPortCrtcIndexMono:
    case kPortCrtcIndexColor:
      // Misc bit 0 picks which of the two CRTC address sets answers. With misc_ = 0, as after
      // power-on, the mono port returns the index and the colour port reads 0xFF.
      if (CrtcAt3Dx() != (port == kPortCrtcIndexColor)) return 0xFF;
      return crtc_index_;
    case kPortCrtcDataMono:
    case kPortCrtcDataColor:
      if (CrtcAt3Dx() != (port == kPortCrtcDataColor)) return 0xFF;
      return crtc_[crtc_index_];
    case kPortInputStatus1Mono:
    case kPortInputStatus1Color:
      if (CrtcAt3Dx() != (port == kPortInputStatus1Color)) return 0xFF;
      // Reading input status 1 sets the attribute flip-flop to "index next".
      attr_.expect_data = false;
      return InputStatus1(machine_.now_ps());
    default:
      return 0xFF;
  }
}

void Vga::OutPort(uint16_t port, uint8_t value) {
  switch (port) {
    case kPortAttrIndexData:
      WriteAttribute(value);
      return;
    case kPortMiscWrite:
      // Lines already scanned are drawn under the old value before it is replaced.
      CatchUpIfDue();
      misc_ = value;
      UpdateDecode();
      return;
    case kPortVgaEnable:
      vga_enable_ = value;
      return;
    case kPortSeqIndex:
      // The mask keeps the index inside seq_, so the data port needs no bounds check; it relies on
      // kSeqCount being a power of two.
      seq_index_ = value & (kSeqCount - 1);
      return;
    case kPortSeqData:
      WriteSequencer(value);
      return;
    case kPortDacPelMask:
      CatchUpIfDue();
      dac_.pel_mask = value;
      // The colour tables have the mask applied, so they must be rebuilt before more lines are
      // drawn.
      colors_dirty_ = true;
      return;
    case kPortDacReadIndex:
      // One address register serves both directions: the write index follows as N + 1.
      dac_.read_index = value;
      // Wraps at the end of the palette: read index 255 leaves the write index at 0.
      dac_.write_index = static_cast<uint8_t>(value + 1);
      // Drops a partly transferred colour, so the next data access starts at the first component.
      dac_.read_component = 0;
      dac_.write_component = 0;
      dac_.read_mode = true;
      return;
    case kPortDacWriteIndex:
      dac_.write_index = value;
      dac_.read_index = value;
      dac_.read_component = 0;
      dac_.write_component = 0;
      dac_.read_mode = false;
      return;
    case kPortDacData:
      WriteDacData(value);
      return;
    case kPortGcIndex:
      gc_index_ = value & (kGcCount - 1);
      return;
    case kPortGcData:
      WriteGraphics(value);
      return;
    case kPortCrtcIndexMono:
    case kPortCrtcIndexColor:
      // A write to the address set not selected by misc bit 0 is ignored, matching the 0xFF that
      // In returns there.
      if (CrtcAt3Dx() == (port == kPortCrtcIndexColor)) crtc_index_ = value & (kCrtcCount - 1);
      return;
    case kPortCrtcDataMono:
    case kPortCrtcDataColor:
      if (CrtcAt3Dx() == (port == kPortCrtcDataColor)) WriteCrtc(value);
      return;
    case kPortInputStatus1Mono:
    case kPortInputStatus1Color:
      // Writing the input status 1 address sets feature control, which reads back through
      // kPortFeatureRead.
      if (CrtcAt3Dx() == (port == kPortInputStatus1Color)) feature_control_ = value;
      return;
    default:
      return;
  }
}

uint8_t Vga::PlaneByte(int plane, uint16_t address) const {
  return static_cast<uint8_t>((*planes_)[address] >> ((plane & 3) * 8));
}

void Vga::SetPlaneByte(int plane, uint16_t address, uint8_t value) {
  // Lines the beam has passed must be drawn from the old memory contents before the byte changes.
  CatchUpIfDue();
  const int shift = (plane & 3) * 8;
  uint32_t& cell = (*planes_)[address];
  // For plane 2 and value 0xAB the shift is 16: bits 23-16 are cleared, then 0x00AB0000 is merged
  // in, leaving the other three planes as they were.
  cell = (cell & ~(0xFFu << shift)) | (uint32_t{value} << shift);
}

DacColor Vga::Dac(int index) const {
  return dac_.colors[index & 0xFF];
}
uint8_t Vga::Sequencer(int index) const {
  return seq_[index & (kSeqCount - 1)];
}
uint8_t Vga::Graphics(int index) const {
  return gc_[index & (kGcCount - 1)];
}
uint8_t Vga::Crtc(int index) const {
  return crtc_[index & (kCrtcCount - 1)];
}
uint8_t Vga::Attribute(int index) const {
  // Out-of-range indexes, negative ones included, return 0 here, whereas the other register
  // getters wrap them with a mask.
  return index >= 0 && index < kAttrCount ? attr_.regs[index] : 0;
}
uint8_t Vga::MiscOutput() const {
  return misc_;
}
uint64_t Vga::frame_number() const {
  return frame_number_;
}

}  // namespace pc
