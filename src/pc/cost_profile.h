// The cost profiles: how much virtual time one bus access, service call or named piece of
// CPU work takes on the PC that the machine stands for. The figures and where they come
// from are in docs/cost-model.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

enum class CostProfileId { k486, kIsa, kInstant };

// The CPU work the demo's heavy loops charge at named points (Machine::Compute). Each is a
// fixed instruction sequence of the original code, charged once per execution.
enum class CpuWork {
  kPixelCall,  // one MxPutPixel / MxGetPixel: far call, address arithmetic, return
  kRealOp,     // one x87 multiply, divide or add with its operand loads and the store
  kCount,
};

struct CostProfile {
  CostProfileId id;
  std::string_view name;
  // Ports 0x3B0-0x3DF (the VGA).
  int64_t vga_in_ps;     // IN AL,DX
  int64_t vga_out8_ps;   // OUT DX,AL
  int64_t vga_out16_ps;  // OUT DX,AX: index and data in one instruction
  // Every other port (the sound card, the PIT and the PIC on the ISA bus).
  int64_t isa_in_ps;
  int64_t isa_out8_ps;
  int64_t isa_out16_ps;
  // The A0000-BFFFF window.
  int64_t video_read8_ps;    // one byte read (MOV AL,[..], the read half of MOVSB)
  int64_t video_write8_ps;   // one byte write (MOV [..],AL, STOSB), posted where the card can
  int64_t video_write16_ps;  // one word write (STOSW)
  // The write half of a MOVSB from video memory to video memory: it follows a read, so the
  // card's write buffer cannot hide it.
  int64_t video_copy_write_ps;
  int64_t service_ps;  // one BIOS, DOS or run-time library call
  std::array<int64_t, static_cast<size_t>(CpuWork::kCount)> cpu_ps;  // by CpuWork
};

const CostProfile& GetCostProfile(CostProfileId id);
std::optional<CostProfileId> CostProfileByName(std::string_view name);

}  // namespace pc
