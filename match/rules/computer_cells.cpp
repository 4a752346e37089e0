// SPDX-License-Identifier: GPL-3.0-or-later
// The computer's cell choice: pruning by level, then a biased random pick
// among the cells that turn the most. Pure functions of the scores, the
// level and the random source.
#include "match/rules/computer.h"
#include <cstring>

// The twelve cells beside the corners, which hand a corner to the opponent.
constexpr Cell NEXT_TO_CORNERS[] = {
    {0, 1}, {1, 1}, {1, 0}, {6, 0}, {6, 1}, {7, 1}, {7, 6}, {6, 6}, {6, 7}, {1, 7}, {1, 6}, {0, 6},
};

static bool is_corner(int col, int row) { return (col == 0 || col == 7) && (row == 0 || row == 7); }
static bool is_edge(int col, int row) { return col == 0 || col == 7 || row == 0 || row == 7; }
static bool on_second_ring(int col, int row) {
    bool inside = col >= 1 && col <= 6 && row >= 1 && row <= 6;
    return inside && (col == 1 || col == 6 || row == 1 || row == 6);
}

static bool any_score(const Board& scores, bool (*where)(int, int)) {
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++)
            if (scores[col][row] != 0 && (!where || where(col, row))) return true;
    return false;
}

static void clear_scores(Board& scores, bool (*where)(int, int)) {
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++)
            if (where(col, row)) scores[col][row] = 0;
}

static void apply_level_rules(Board& scores, int level) {
    if (level > 2)
        for (Cell cell : NEXT_TO_CORNERS) scores[cell.col][cell.row] = 0;
    if (level > 3) clear_scores(scores, on_second_ring);
    if (level != 0 && any_score(scores, is_corner))
        clear_scores(scores, [](int col, int row) { return !is_corner(col, row); });
    else if (level > 1 && any_score(scores, is_edge))
        clear_scores(scores, [](int col, int row) { return !is_edge(col, row); });
}

void prune_scores(Board& scores, const Board& marks, int level) {
    for (;;) {
        apply_level_rules(scores, level);
        // with no mark at all, a weaker level could not restore anything
        if (any_score(scores, nullptr) || !any_score(marks, nullptr)) return;
        level--;
        memcpy(scores, marks, sizeof(Board));
    }
}

Cell pick_best_cell(const Board& scores, RandomDraw draw) {
    int best = 0, draw_max = 0;
    // a higher score restarts the count at 2, so k is one more than the
    // number of best cells; when nothing beats 0, k counts the zeros alone
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++) {
            int score = scores[col][row];
            if (score > best) {
                best = score;
                draw_max = 1;
            }
            if (score == best) draw_max++;
        }
    if (draw_max == 0) return {-1, -1};   // every score below 0: nothing to choose
    for (;;)
        for (int col = 0; col < BOARD_SIZE; col++)
            for (int row = 0; row < BOARD_SIZE; row++)
                if (scores[col][row] == best && draw(draw_max) == 0) return {col, row};
}
