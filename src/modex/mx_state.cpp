// The one instance of the layer's state.
#include "modex/mx_state.h"

MxState g_mx;

void MxResetState() {
  g_mx = MxState{};
}
