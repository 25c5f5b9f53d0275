// Placeholder device until the GF1 model lands: ports read as an absent card (0xFF).
#include "pc/gus/gus.h"

namespace pc {

Gus::Gus(Machine& /*machine*/) {}
Gus::~Gus() = default;
void Gus::PowerOn() {}
uint8_t Gus::In(uint16_t /*port*/) { return 0xFF; }
void Gus::Out(uint16_t /*port*/, uint8_t /*value*/) {}
void Gus::OnFlushEvent() {}
void Gus::Flush() {}
int Gus::output_rate_hz() const { return 617'400 / 14; }

}  // namespace pc
