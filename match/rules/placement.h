// Putting a stone on (cursor_col, cursor_row) for stone_owner, turning what it
// brackets, with the sounds, bursts, gems and story score that go with it.
#pragma once

void place_stone();
