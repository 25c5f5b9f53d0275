// The two passes that carry the channels' state to the card's voices: the ramp-down before
// a restart, and the update that repositions, switches samples, sets volume and frequency
// and starts the new notes together.
#pragma once

namespace music {

void RampDownPass();
void VoiceUpdatePass();

}  // namespace music
