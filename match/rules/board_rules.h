// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the board as pure functions over a board value: which pieces a
// stone brackets, which cells a side may choose, and when one side owns all.
// No sounds, effects or match state: placement, the turn flow, the computer
// and the skills call these and do the presentation around them.
#pragma once
#include "match/rules/match_model.h"

constexpr int DIRECTION_COUNT = 8;

// Column and row step of each direction, in the order directions are handled:
// up, up-right, right, down-right, down, down-left, left, up-left.
constexpr int DIRECTION_STEP[DIRECTION_COUNT][2] = {
    {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1},
};

struct Cell {
    int col, row;
};

// The cells one placement turns, in the order they turn.
struct TurnedCells {
    int count;
    Cell cells[BOARD_SIZE * BOARD_SIZE];
};

inline bool on_board(int col, int row) {
    return col >= 0 && col < BOARD_SIZE && row >= 0 && row < BOARD_SIZE;
}

// A stone or block of side owner `owner`.
inline bool is_own_piece(int value, int owner) {
    return value == owner || value == owner + BLOCK_OFFSET;
}

// The distance from (col, row) to the piece of `owner` that brackets the line
// in direction `dir`, or 0 when nothing is bracketed that way (the neighbour
// is off the board, empty or the owner's own, or the line runs into an empty
// cell or the edge first). The cell (col, row) itself is not read.
int bracket_distance(const Board& cells, int col, int row, int dir, int owner);

// The pieces a stone of `owner` on (col, row) turns: directions in order, and
// within one direction from the bracketing piece back toward (col, row).
// Blocks of other sides are passed over; they bracket but never turn.
void cells_turned_by(const Board& cells, int col, int row, int owner, TurnedCells& turned);

// The value of choosing each cell for a placement of `owner`: on every empty
// cell, the number of pieces between it and each bracketing piece, summed over
// the directions; 0 elsewhere. Returns the number of cells marked above 0.
int compute_move_marks(const Board& cells, int owner, Board& marks);

// Puts a stone of `owner` on (col, row) and turns what it brackets, without
// any presentation: the board value of a finished placement.
void apply_placement(Board& cells, int col, int row, int owner);

// True when every piece on the board belongs to one side. The side is that of
// the last stone or block in column order; a neutral stone belongs to nobody
// and so keeps a board from being one side's.
bool one_side_owns_all(const Board& cells);

bool board_full(const Board& cells);
