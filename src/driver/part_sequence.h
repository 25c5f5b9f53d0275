// The fixed order of the demo parts.
#pragma once

#include <span>

struct PartEntry {
  int order;         // position in the show, 1-14
  const char* name;  // the part's procedure name
  void (*run)();
};

// The parts in showing order.
std::span<const PartEntry> PartSequence();
