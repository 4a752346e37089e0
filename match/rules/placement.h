// SPDX-License-Identifier: GPL-3.0-or-later
// Putting a stone on (cursor_col, cursor_row) for stone_owner, turning what it
// brackets, with the sounds, bursts, gems and story score that go with it.
#pragma once

void place_stone();

// An EFFECT_BURST of `picture` at the centre of (col, row).
void spawn_burst(int col, int row, int picture);
// A charge gem (damage false) or a damage gem from (x, y) to a seat's panel,
// in the item cell of `colour`: two draws, the speed first, then the heading.
void send_gem_from(double x, double y, int target_seat, int colour, bool damage);
