// SPDX-License-Identifier: GPL-3.0-or-later
// What the skills' scripts share: the slide step, the pile of a column, the
// exchange of two sides' pieces, the cell scan, and the ways a skill changes
// one cell with the effects that show it.
#pragma once
#include "match/rules/match_model.h"

// The sides a slide moves toward, numbered as skill 10 draws them.
enum SlideSide { SLIDE_RIGHT = 0, SLIDE_DOWN = 1, SLIDE_LEFT = 2, SLIDE_UP = 3 };

// One slide step: every piece whose neighbour toward `side` is empty moves
// into it. Lines are handled from the side inward, so a piece moves at most
// one cell and the pieces behind a gap move together.
void slide_step(Board& cells, int side);

// The empty cell on top of the pile in column `col`, as a row; -1 when the
// column is empty or its top cell is taken.
int pile_top_row(const Board& cells, int col);

// A cell's value after sides a and b trade pieces: stones a <-> b, blocks
// a + 4 <-> b + 4; anything else stays.
int exchanged_piece(int value, int a, int b);

// The lowest seat in play with `colour`; -1 when no seat in play has it.
int lowest_seat_with_colour(int colour);
// The number of different colours among the seats in play.
int sides_in_play();

// The colour of the seat owning a piece; 0 (the neutral cells) for the
// neutral stone and an empty cell.
int piece_colour(int value);

// place_stone and remove_piece on a cell of the skill's choosing.
void place_stone_at(int col, int row);
void remove_piece_at(int col, int row);
// A direct write: the new value, with a burst of the former owner's colour.
void write_piece(int col, int row, int value);

// A row-by-row scan of the board: skill_work_a is the column, skill_work_b
// the row. Moves to the next cell; true once the last row has been passed.
bool advance_scan();

// Effects that start invisible and fade in; the index, or -1 on a full pool.
int spawn_fading_in(double x, double y, double angle, double speed, int picture, int kind);
// A leaf from a random point of the circle around the board, flying inward.
void spawn_leaf();
