// The effect commands: the row-time part run by RowTick on the row that reads the cell,
// and the tick-time part run by EffectTick on the row's other ticks.
#pragma once
#include <cstdint>

#include "music/player_state.h"

namespace music {

void RowEffect(ChannelState& channel);
void TickEffect(ChannelState& channel);

// Lowest and highest period of a finetune row (its note-35 and note-0 entries).
uint16_t LowestPeriod(const ChannelState& channel);
uint16_t HighestPeriod(const ChannelState& channel);

}  // namespace music
