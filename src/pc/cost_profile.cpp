// The table of cost profiles, each figure built from the clock counts and bus cycles it
// stands for (docs/cost-model.md gives the sources).
#include "pc/cost_profile.h"

#include "pc/time.h"

namespace pc {
namespace {

// A 486 DX2-66: the core at 66.67 MHz, the external (and VESA local) bus at 33.33 MHz, the
// ISA bus at a quarter of that, 8.33 MHz.
constexpr int64_t kCoreClockPs = 15'000;
constexpr int64_t kLocalBusClockPs = 30'000;
constexpr int64_t kIsaClockPs = 120'000;

// i486 real-mode clock counts: IN AL,DX 14, OUT DX,AL / OUT DX,AX 16 (each including a
// zero-wait bus cycle, which the device's own cycle below replaces).
constexpr int64_t kInInstructionPs = 14 * kCoreClockPs;
constexpr int64_t kOutInstructionPs = 16 * kCoreClockPs;

// ISA I/O cycles: 8-bit with the default four wait states is 6 clocks, 16-bit (a card that
// answers with IOCS16) with one wait state is 3 clocks.
constexpr int64_t kIsaIo8CyclePs = 6 * kIsaClockPs;
constexpr int64_t kIsaIo16CyclePs = 3 * kIsaClockPs;
// A local-bus VGA answers an I/O cycle in 3 bus clocks.
constexpr int64_t kLocalBusIoCyclePs = 3 * kLocalBusClockPs;

// Video memory from sustained throughput (bytes per second) of the benchmark tables.
constexpr int64_t PsPerByte(int64_t bytes_per_second) {
  return kPsPerSecond / bytes_per_second;
}
constexpr int64_t kMB = 1'000'000;

constexpr CostProfile kProfiles[] = {
    // 486 DX2-66, a VESA local-bus VGA of the Cirrus Logic GD5428 class, an ISA sound card.
    {
        .id = CostProfileId::k486,
        .name = "486",
        .vga_in_ps = kInInstructionPs + kLocalBusIoCyclePs,
        .vga_out8_ps = kOutInstructionPs + kLocalBusIoCyclePs,
        .vga_out16_ps = kOutInstructionPs + kLocalBusIoCyclePs,
        .isa_in_ps = kInInstructionPs + kIsaIo8CyclePs,
        .isa_out8_ps = kOutInstructionPs + kIsaIo8CyclePs,
        .isa_out16_ps = kOutInstructionPs + kIsaIo16CyclePs,
        .video_read8_ps = PsPerByte(5 * kMB),
        .video_write8_ps = PsPerByte(16 * kMB),
        .video_write16_ps = 2 * PsPerByte(22 * kMB),
        .video_copy_write_ps = 4 * kLocalBusClockPs,
        .service_ps = 66 * kCoreClockPs,
        .cpu_ps = {20 * kCoreClockPs, 25 * kCoreClockPs},
    },
    // The same CPU with a 16-bit ISA VGA of the Tseng ET4000 class, the fastest ISA cards.
    {
        .id = CostProfileId::kIsa,
        .name = "isa",
        .vga_in_ps = kInInstructionPs + kIsaIo16CyclePs,
        .vga_out8_ps = kOutInstructionPs + kIsaIo16CyclePs,
        .vga_out16_ps = kOutInstructionPs + kIsaIo16CyclePs,
        .isa_in_ps = kInInstructionPs + kIsaIo8CyclePs,
        .isa_out8_ps = kOutInstructionPs + kIsaIo8CyclePs,
        .isa_out16_ps = kOutInstructionPs + kIsaIo16CyclePs,
        .video_read8_ps = PsPerByte(2'200'000),
        .video_write8_ps = PsPerByte(3'600'000),
        .video_write16_ps = 2 * PsPerByte(6 * kMB),
        .video_copy_write_ps = PsPerByte(3'600'000),
        .service_ps = 66 * kCoreClockPs,
        .cpu_ps = {20 * kCoreClockPs, 25 * kCoreClockPs},
    },
    // Only delays and retrace waits take time.
    {
        .id = CostProfileId::kInstant,
        .name = "instant",
        .vga_in_ps = 0,
        .vga_out8_ps = 0,
        .vga_out16_ps = 0,
        .isa_in_ps = 0,
        .isa_out8_ps = 0,
        .isa_out16_ps = 0,
        .video_read8_ps = 0,
        .video_write8_ps = 0,
        .video_write16_ps = 0,
        .video_copy_write_ps = 0,
        .service_ps = 0,
        .cpu_ps = {0, 0},
    },
};

}  // namespace

const CostProfile& GetCostProfile(CostProfileId id) {
  for (const CostProfile& profile : kProfiles) {
    if (profile.id == id) return profile;
  }
  return kProfiles[0];
}

std::optional<CostProfileId> CostProfileByName(std::string_view name) {
  for (const CostProfile& profile : kProfiles) {
    if (profile.name == name) return profile.id;
  }
  return std::nullopt;
}

}  // namespace pc
