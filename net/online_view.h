// SPDX-License-Identifier: GPL-3.0-or-later
// What the screen says about an online game: who sits where in the set-up,
// the host's address and code for its players, who the game waits for, and
// one line when a machine joins or leaves or the game ends.
#pragma once

// Drawn over the frame just before it is shown; leaves the draw state as it
// was. One frame of a message's time passes with each.
void draw_online_view();
// The same lines, the time standing still (for a picture of the frame).
void draw_online_lines();
