// SPDX-License-Identifier: GPL-3.0-or-later
#include "match/rules/board_rules.h"

int bracket_distance(const Board& cells, int col, int row, int dir, int owner) {
    int step_col = DIRECTION_STEP[dir][0];
    int step_row = DIRECTION_STEP[dir][1];
    int c = col + step_col, r = row + step_row;
    // an own or empty neighbour brackets nothing, however the line goes on
    if (!on_board(c, r) || cells[c][r] < 0 || is_own_piece(cells[c][r], owner)) return 0;
    for (int distance = 2;; distance++) {
        c += step_col;
        r += step_row;
        if (!on_board(c, r) || cells[c][r] < 0) return 0;
        if (is_own_piece(cells[c][r], owner)) return distance;
    }
}

void cells_turned_by(const Board& cells, int col, int row, int owner, TurnedCells& turned) {
    turned.count = 0;
    for (int dir = 0; dir < DIRECTION_COUNT; dir++) {
        int distance = bracket_distance(cells, col, row, dir, owner);
        // from the far end back toward the placed stone
        for (int k = distance - 1; k >= 1; k--) {
            int c = col + DIRECTION_STEP[dir][0] * k;
            int r = row + DIRECTION_STEP[dir][1] * k;
            int value = cells[c][r];
            bool flippable = (value >= 0 && value < BLOCK_OFFSET) || value == NEUTRAL_STONE;
            if (flippable) turned.cells[turned.count++] = {c, r};
        }
    }
}

int compute_move_marks(const Board& cells, int owner, Board& marks) {
    int marked = 0;
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++) {
            int mark = 0;
            if (cells[col][row] == EMPTY_CELL)
                for (int dir = 0; dir < DIRECTION_COUNT; dir++) {
                    int distance = bracket_distance(cells, col, row, dir, owner);
                    // every piece in between counts, blocks and neutral stones too
                    if (distance > 0) mark += distance - 1;
                }
            marks[col][row] = mark;
            if (mark > 0) marked++;
        }
    return marked;
}

void apply_placement(Board& cells, int col, int row, int owner) {
    TurnedCells turned;
    cells[col][row] = owner;
    cells_turned_by(cells, col, row, owner, turned);
    for (int i = 0; i < turned.count; i++) cells[turned.cells[i].col][turned.cells[i].row] = owner;
}

bool one_side_owns_all(const Board& cells) {
    int side = 0;
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++) {
            int value = cells[col][row];
            if (value != EMPTY_CELL && value != NEUTRAL_STONE)
                side = value >= BLOCK_OFFSET ? value - BLOCK_OFFSET : value;
        }
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++) {
            int value = cells[col][row];
            if (value != EMPTY_CELL && !is_own_piece(value, side)) return false;
        }
    return true;
}

bool board_full(const Board& cells) {
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++)
            if (cells[col][row] < 0) return false;
    return true;
}
