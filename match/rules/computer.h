// SPDX-License-Identifier: GPL-3.0-or-later
// A computer seat's turn: called every phase-2 frame of a seat with is_cpu 1,
// for placement turns and for the cell choice of skills 0, 1, 4 and 5.
#pragma once
#include "match/rules/board_rules.h"
#include "match/rules/match_model.h"

void computer_turn_frame();
// A seat that becomes the computer's partway through its turn (its player
// left an online game): the steps of the cell choice whose frames have
// passed, so that a pick still to come chooses among this turn's cells.
void computer_takes_over_turn();

// Where the computer's random numbers come from: a whole number 0..max.
// The match passes the platform's get_random; tests pass fixed sequences.
using RandomDraw = int (*)(int max);

// Frame 30 of a placement turn: whether the seat uses a skill this turn
// (cpu_use_skill), and for characters 4 and 5 which slide or which colour
// (menu_index). Reads the acting seat, the board and the marks.
void decide_skill_use(RandomDraw draw);

// Frame 60 of a placement turn that uses a skill: the skill, into menu_index.
void choose_skill(RandomDraw draw);

// Keeps the cells the computer's level prefers: corners first, then edges,
// and at levels 3 and 4 never the cells beside the corners or the second
// ring. When nothing is left, the level drops by one and `marks` is copied
// in afresh, until some cell remains (or `marks` holds nothing at all).
void prune_scores(Board& scores, const Board& marks, int level);

// One of the cells holding the highest score. Cells are visited in column
// order, each drawing draw(k) with k = the number of best cells plus 1; the
// first draw of 0 chooses its cell, and the scan repeats until one does.
Cell pick_best_cell(const Board& scores, RandomDraw draw);
