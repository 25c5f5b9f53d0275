// The beam-racing check on every write that can change the picture: one comparison of the
// machine's time with the start of the next line not yet drawn (never true when no frame
// is being rendered).
#pragma once

#include "pc/machine.h"
#include "pc/vga/vga.h"

namespace pc {

inline void Vga::CatchUpIfDue() {
  if (machine_.now_ps() >= catch_up_due_ps_) [[unlikely]]
    CatchUp();
}

}  // namespace pc
