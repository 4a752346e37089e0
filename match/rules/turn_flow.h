// SPDX-License-Identifier: GPL-3.0-or-later
// Phases 1 to 3 of a match: turn set-up, play, resolution and hand-over.
#pragma once

void turn_setup_phase();   // match_phase 1
void play_phase();         // match_phase 2
void resolution_phase();   // match_phase 3

// The skill shown in the skill box (menu_index) is used: the cut-in, the
// payment and the switch to a skill turn. The caller has checked the cost.
void activate_skill();
// The clock jumps to its last count; the turn ends when the count next steps.
void hurry_clock();
// The first seat after `seat` in turn order with hp >= 1; seats passed over
// get can_move 0. One pass at most: when no seat qualifies, `seat` itself.
int next_seat_in_play(int seat);
// The end test after a hand-over: fewer than two seats with hp, nobody able
// to move, a full board, or every piece one side's.
bool match_end_reached();
