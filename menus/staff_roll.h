// SPDX-License-Identifier: GPL-3.0-or-later
// The staff roll's schedule, as pure rules the scene and its tests share.
#pragma once

// The alpha of phase `phase`'s picture at scene_timer `t` (0: not drawn).
int staff_roll_alpha(int phase, int t);
// The phase after the frame at `t` (phases 0 to 2 move on on their own).
int staff_roll_next_phase(int phase, int t);
