// The cost profiles: how much virtual time one bus access or service call takes on the PC
// that the machine stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

enum class CostProfileId { k486, kIsa, kInstant };

struct CostProfile {
  CostProfileId id;
  std::string_view name;
  int64_t vga_io_ps;        // an IN or OUT to a VGA port (0x3B0-0x3DF)
  int64_t other_io_ps;      // an IN or OUT to any other port
  int64_t video_memory_ps;  // one 8- or 16-bit access to video memory
  int64_t service_ps;       // one BIOS, DOS or console service call
};

const CostProfile& GetCostProfile(CostProfileId id);
std::optional<CostProfileId> CostProfileByName(std::string_view name);

}  // namespace pc
