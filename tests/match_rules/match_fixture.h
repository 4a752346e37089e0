// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up for the rules tests: a match model in a known state, boards
// drawn as text, and a frame driver for the turn phases.
#pragma once
#include "match/rules/match_model.h"
#include <initializer_list>

// Rows top to bottom, one character a cell: '.' empty, '0'..'3' a stone of
// that side owner, 'a'..'d' a block of side owner 0..3, 'n' the neutral stone.
void draw_board(Board& cells, const char* const rows[BOARD_SIZE]);

// A fresh match of `seat_count` seats, all keyboard seats with colours 1..4,
// character 0, hp 100, can_move 1, no allies; empty board; the effect pool
// cleared; picture handles set so that tests can tell them apart:
// item cell c = ITEM_HANDLE + c, bomb cell c = BOMB_HANDLE + c.
constexpr int ITEM_HANDLE = 100;
constexpr int BOMB_HANDLE = 200;
constexpr int STAND_HANDLE = 300;
void start_match(int seat_count);

// One frame of the turn cycle as the Match scene runs it: the timer steps,
// then the step of the current phase. Keys listed are pressed this frame.
void run_frame(std::initializer_list<int> pressed = {});
void run_frames(int count);

// Live effects of one kind, in pool order.
int live_effects_of_kind(int kind);
