// The part table: each part is a procedure without arguments, called once, in this order.
#include "driver/part_sequence.h"

#include <array>

namespace {

constexpr std::array<PartEntry, 0> kParts{};

}  // namespace

std::span<const PartEntry> PartSequence() {
  return kParts;
}
