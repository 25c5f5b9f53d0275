// The table of cost profiles.
#include "pc/cost_profile.h"

#include "pc/time.h"

namespace pc {
namespace {

constexpr CostProfile kProfiles[] = {
    // A 486 DX2-66 with a local-bus VGA and an ISA sound card.
    {CostProfileId::k486, "486", kPsPerUs / 2, kPsPerUs, 150'000, kPsPerUs},
    // The same CPU with an ISA VGA.
    {CostProfileId::kIsa, "isa", kPsPerUs, kPsPerUs, kPsPerUs / 2, kPsPerUs},
    // Only delays and retrace waits take time.
    {CostProfileId::kInstant, "instant", 0, 0, 0, 0},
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
