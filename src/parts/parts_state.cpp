// The one instance of the parts' state.
#include "parts/parts_state.h"

PartsState g_parts;

void ResetPartsState() {
  g_parts = PartsState{};
}
