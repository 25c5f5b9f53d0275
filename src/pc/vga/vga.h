// The virtual VGA: sequencer, graphics controller, CRTC, attribute controller, DAC, misc
// output and input status, four 64 KB planes, timing from the programmed registers and a
// scan-out that turns memory into RGB frames line by line.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/observer.h"
#include "pc/vga/registers.h"
#include "pc/vga/scan_cursor.h"
#include "pc/vga/timing.h"

namespace pc {

class Machine;

struct DacColor {
  uint8_t r = 0, g = 0, b = 0;  // 6-bit components
};

// Frame timing as the registers program it.
struct VgaTiming {
  int64_t dot_clock_hz = 0;
  int dots_per_line = 0;
  int lines_per_frame = 0;
  int display_lines = 0;  // scanlines shown (VDE + 1)
  int retrace_start_line = 0;
  int retrace_end_line = 0;  // first line after the retrace
  double refresh_hz = 0;
};

class Vga {
 public:
  explicit Vga(Machine& machine);

  // Registers to their reset state and the frame clock started at the machine's now.
  void PowerOn();

  // Ports 0x3B0-0x3DF.
  uint8_t In(uint16_t port);
  inline void Out(uint16_t port, uint8_t value);  // beam.h
  // OUT DX,AX: low to port, then high to port + 1; the sequencer's and graphics
  // controller's index/data pairs go straight to their data register.
  inline void OutPair(uint16_t port, uint8_t low, uint8_t high);  // beam.h
  // Physical addresses A0000-BFFFF, decoded through GR6, misc bit 1, chain-4 and odd/even.
  inline uint8_t ReadMemory(uint32_t address);               // beam.h
  inline void WriteMemory(uint32_t address, uint8_t value);  // beam.h
  // Stores values[i] at address + i, in order, skipping zero values when skip_zero, until
  // max_writes have been stored or count values taken; returns the values taken and sets
  // writes. No beam catch-up: the machine calls it only for writes that all come before
  // the beam reaches a line not yet drawn (catch_up_due_ps()). The run lies inside the
  // window.
  uint32_t StoreRun(uint32_t address, const uint8_t* values, uint32_t count, bool skip_zero,
                    uint32_t max_writes, uint32_t& writes);
  // Whether PutPixelRun can draw in the segment: planar writes that store the byte as it is,
  // through a window that starts at the segment and holds all 64 KB of it.
  bool CanPutPixelRun(uint32_t segment) const {
    return write_addressing_ == Addressing::kPlanar && fast_write_ && window_base_ == segment &&
           window_size_ >= 0x10000;
  }
  // Mode-X pixels of a row, each the map mask set to 1 << (x & 3) by index/data pair then
  // the byte written at the segment's uint16(offset + (x >> 2)), for x = x0 + i, skipping values
  // equal to transparent, until max_writes pixels are written or count values taken; returns
  // the values taken and sets writes. Only where CanPutPixelRun, and with no beam catch-up:
  // the machine calls it only for pixels that all come before the beam reaches a line not
  // yet drawn.
  uint32_t PutPixelRun(uint16_t offset, uint16_t x0, const uint8_t* values, uint32_t count,
                       uint8_t transparent, uint32_t max_writes, uint32_t& writes);
  // count reads of source + i, each followed by a write of the byte read to dest + i, in
  // that order, with no beam catch-up: the machine calls it only for elements whose writes
  // all come before the beam reaches a line not yet drawn (catch_up_due_ps()).
  void CopyMemory(uint32_t source, uint32_t dest, uint32_t count);

  // The machine's kVgaFrameEnd event: finish the frame, hand it to the observers that
  // want it, start the next one.
  void OnFrameEnd();
  // The machine gained an observer: at power-on, ask it about frame 0.
  void OnObserverAdded();
  // For idle skipping: the earliest time after now_ps at which input status 1 reads
  // differently.
  int64_t NextInputStatusChange(int64_t now_ps) const;
  // For the machine's wait on input status 1 (Machine::WaitInputStatus): a loop reading 3DAh
  // until (status & mask) == value, whose last read saw last_status and whose next read is
  // at now_ps, each read costing read_ps. Follows the loop through whole pairs of reads of
  // the idle-skipping bus, a read that skips to the next change of the status and the read
  // after it that sees the new status, for as long as each pair ends before limit_ps (the
  // machine's next due event) and reads exactly as the bus would: the status is the same at
  // the skipping read, and the change holds for both reads after it. Stops after the pair
  // whose second read matches. Nothing is followed when 3DAh is not input status 1.
  struct StatusPolls {
    int64_t now_ps = 0;    // when the next read would start: the first one not followed
    uint64_t reads = 0;    // reads followed, two per change of the status
    uint8_t status = 0;    // what the last read followed saw (last_status if none)
    bool matched = false;  // the last read followed ends the loop
  };
  StatusPolls FollowStatusPolls(int64_t now_ps, uint8_t last_status, uint8_t mask, uint8_t value,
                                int64_t read_ps, int64_t limit_ps);

  // Inspection, for tests and tools.
  uint8_t PlaneByte(int plane, uint16_t address) const;
  void SetPlaneByte(int plane, uint16_t address, uint8_t value);
  DacColor Dac(int index) const;
  uint8_t Sequencer(int index) const;
  uint8_t Graphics(int index) const;
  uint8_t Crtc(int index) const;
  uint8_t Attribute(int index) const;
  uint8_t MiscOutput() const;
  VgaTiming Timing() const;
  uint64_t frame_number() const;
  // The whole screen as it would be scanned out now, without waiting for a frame.
  Frame RenderNow();
  // The same into a caller's frame, reusing its pixel storage.
  void RenderNow(Frame& frame);

  // More inspection: the latches, the DAC's PEL mask, the frame in progress.
  uint32_t latches() const { return latch_; }  // byte n = plane n
  uint8_t PelMask() const { return dac_.pel_mask; }
  int64_t frame_start_ps() const { return clock_.start_ps; }
  int64_t frame_end_ps() const { return frame_end_ps_; }
  // When the current frame's vertical retrace begins.
  int64_t retrace_start_ps() const { return clock_.LineStartPs(clock_.timing.retrace_start_line); }
  // The start address (with byte pan) the frame in progress scans from.
  uint16_t displayed_start_address() const { return frame_start_address_; }
  bool rendering() const { return rendering_; }
  // The earliest time at which a write must first draw the lines already scanned
  // (INT64_MAX when no frame is being rendered).
  int64_t catch_up_due_ps() const { return catch_up_due_ps_; }

 private:
  // Register state by unit.
  struct AttributeState {
    std::array<uint8_t, vga::kAttrCount> regs{};
    uint8_t index = 0;
    bool palette_source = false;  // index bit 5: the display runs from the palette
    bool expect_data = false;     // the flip-flop: the next 3C0h write is data
  };
  struct DacState {
    std::array<DacColor, 256> colors{};
    uint8_t pel_mask = 0xFF;
    uint8_t write_index = 0;
    uint8_t write_component = 0;
    uint8_t read_index = 0;
    uint8_t read_component = 0;
    bool read_mode = false;  // the last address written was 3C7h
  };
  enum class Addressing : uint8_t { kPlanar, kChain4, kOddEven };

  // vga.cpp: port dispatch.
  bool CrtcAt3Dx() const { return (misc_ & 0x01) != 0; }
  uint8_t InputStatus0() const;
  // Every port write but the sequencer's data port, which Out handles inline.
  void OutPort(uint16_t port, uint8_t value);
  // beam.h: the sequencer's and graphics controller's data ports.
  inline void WriteSequencer(uint8_t value);
  inline void WriteGraphics(uint8_t value);
  // graphics.cpp: the write/read pipeline.
  uint32_t PipelineWrite(uint8_t value) const;
  inline uint8_t PipelineRead(uint32_t offset) const;  // beam.h
  // memory.cpp: window decode and write-path state derived from the registers.
  void UpdateDecode();
  void UpdateWriteShortcuts();
  inline void StoreMemory(uint32_t address, uint8_t value);  // beam.h
  // crtc.cpp
  void WriteCrtc(uint8_t value);
  uint16_t CrtcStartAddress() const;
  // attribute.cpp
  void WriteAttribute(uint8_t value);
  uint8_t ReadAttributeIndex() const;
  // dac.cpp
  void WriteDacData(uint8_t value);
  uint8_t ReadDacData();
  void RebuildColorTables();
  // timing.cpp: input status 1 from the frame clock, with the span of time over which it
  // holds, so a poll loop costs one computation per change.
  struct StatusWindow {
    uint8_t status = 0;
    int64_t from_ps = 0;
    int64_t until_ps = -1;  // empty
  };
  StatusWindow ComputeStatus(int64_t now_ps) const;
  // The status offset_ps into the frame and the offset of its next change (INT64_MAX: none
  // within the frame), the same for every frame of a timing.
  struct OffsetStatus {
    uint8_t status = 0;
    int64_t next_change_ps = INT64_MAX;
  };
  OffsetStatus StatusAtOffset(int64_t offset_ps) const;
  // Every change of input status 1 in a frame of the current timing, for following poll
  // loops (FollowStatusPolls).
  struct StatusChange {
    int64_t offset_ps = 0;           // from the frame start
    uint8_t status = 0;              // from here to the next entry's offset
    uint32_t next_retrace_edge = 0;  // the next entry whose retrace bit differs (or the count)
  };
  void BuildStatusChanges();
  uint8_t InputStatus1(int64_t now_ps);
  // frame.cpp: the frame lifecycle, start-address latch and beam catch-up.
  void BeginFrame(int64_t start_ps, bool new_epoch);
  void AskObservers();
  void LatchStartAddress();
  void LatchStartIfRetraceBegan();
  inline void CatchUpIfDue();  // beam.h
  void CatchUp();
  // scanout.cpp: the vertical walk and the graphics line renderers.
  vga::ScanCursor FrameCursor(uint16_t start_address, uint8_t pixel_panning,
                              uint8_t preset_row_scan) const;
  vga::FrameGeometry CurrentGeometry(const vga::FrameTiming& timing) const;
  void RenderLines(vga::ScanCursor& cursor, int line_count, uint32_t* pixels, int width);
  void RenderLine(const vga::ScanCursor& cursor, uint32_t* out, int width);
  void AdvanceCursor(vga::ScanCursor& cursor) const;
  void Render256Line(const vga::ScanCursor& cursor, uint32_t* out, int width);
  void RenderPlanarLine(const vga::ScanCursor& cursor, uint32_t* out, int width);
  // text_scanout.cpp
  void RenderTextLine(const vga::ScanCursor& cursor, uint32_t* out, int width);

  Machine& machine_;

  // The planes, interleaved: one word per planar address, byte n = plane n, so latches,
  // masked writes and the 256-colour fetch are single word operations.
  std::unique_ptr<std::array<uint32_t, vga::kPlaneSize>> planes_;
  uint32_t latch_ = 0;

  uint8_t misc_ = 0;
  uint8_t feature_control_ = 0;
  uint8_t vga_enable_ = 0;
  uint8_t seq_index_ = 0;
  std::array<uint8_t, vga::kSeqCount> seq_{};
  uint8_t gc_index_ = 0;
  std::array<uint8_t, vga::kGcCount> gc_{};
  uint8_t crtc_index_ = 0;
  std::array<uint8_t, vga::kCrtcCount> crtc_{};
  AttributeState attr_;
  DacState dac_;

  // Decode and write-path state, recomputed on every register write that changes it.
  uint32_t window_base_ = 0;
  uint32_t window_size_ = 0;  // 0: decoding disabled
  Addressing write_addressing_ = Addressing::kPlanar;
  Addressing read_addressing_ = Addressing::kPlanar;
  uint32_t plane_mask32_ = 0;  // SR2, one byte per plane
  bool fast_write_ = false;    // write mode 0 as a plain replicated store
  bool latch_write_ = false;   // every write stores the latches (write mode 1, bit mask 00h)
  uint32_t set_reset32_ = 0;
  uint32_t enable_set_reset32_ = 0;
  uint32_t bit_mask32_ = 0;
  uint32_t color_compare32_ = 0;
  uint32_t color_care32_ = 0;

  // Colours as the display produces them, rebuilt when the DAC or the attribute palette
  // changed: 256-colour pixel bytes, the 16 attribute colours, the overscan colour.
  bool colors_dirty_ = true;
  std::array<uint32_t, 256> lut256_{};
  std::array<uint32_t, 16> lut16_{};
  uint32_t overscan_rgb_ = 0;

  // The frame in progress.
  vga::FrameClock clock_;
  int64_t epoch_ps_ = 0;      // start of the run of frames with the same timing
  int64_t epoch_frames_ = 0;  // frames since epoch_ps_
  int64_t frame_end_ps_ = 0;
  uint64_t frame_number_ = 0;
  StatusWindow status_window_;
  // The changes of input status 1 through a frame of status_changes_timing_.
  std::vector<StatusChange> status_changes_;
  vga::FrameTiming status_changes_timing_;
  bool status_changes_built_ = false;
  bool status_changes_regular_ = false;  // every entry changes the status
  int64_t status_changes_min_span_ps_ = 0;
  vga::FrameGeometry geometry_;
  // The start address latch: what the next frame scans from.
  bool start_latched_ = false;
  uint16_t next_start_address_ = 0;
  uint16_t frame_start_address_ = 0;
  // Beam racing: lines of the frame already drawn, and when the next one starts.
  bool rendering_ = false;
  int64_t catch_up_due_ps_ = INT64_MAX;  // INT64_MAX when no frame is being rendered
  vga::ScanCursor cursor_;
  Frame frame_;
  std::vector<MachineObserver*> wanting_;

  // Scratch for one scanline: pixel bytes or colours before panning.
  std::array<uint8_t, vga::kMaxLinePixels + 64> line_bytes_{};
  std::array<uint32_t, vga::kMaxLinePixels + 64> line_rgb_{};
};

}  // namespace pc
