// SPDX-License-Identifier: GPL-3.0-or-later
// The Match scene around the turns: set-up, countdown, the end count, the
// winner, the result and leaving. The scene step itself is match_step (shell/scenes.h).
#pragma once
#include "match/rules/match_model.h"

// The winner among seats 0..n-1: most pieces among the seats with hp left,
// then more hp, then more charge, then the lower seat; -1 when every seat is out.
int choose_winner(const SeatRecord* seat_list, int n);

// The piece of music a match plays (-1: none).
int match_music_piece();
