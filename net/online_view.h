// SPDX-License-Identifier: GPL-3.0-or-later
// What the screen says about an online game: who sits where in the set-up,
// the host's address and code for its players, who the game waits for, and
// one line when a machine joins or leaves or the game ends.
#pragma once

// Drawn over the frame just before it is shown; leaves the draw state as it was.
void draw_online_view();
