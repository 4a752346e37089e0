// SPDX-License-Identifier: GPL-3.0-or-later
// Pruning by level and the pick, as pure functions of the scores.
#include "fixed_draws.h"
#include "match/rules/computer.h"
#include <gtest/gtest.h>

namespace {

// Rows top to bottom, one character a cell: '.' 0, '1'..'9', 'A' 10.
void scores_from(Board& scores, const char* const rows[BOARD_SIZE]) {
    for (int row = 0; row < BOARD_SIZE; row++)
        for (int col = 0; col < BOARD_SIZE; col++) {
            char c = rows[row][col];
            scores[col][row] = c == '.' ? 0 : c == 'A' ? 10 : c - '0';
        }
}

struct PruneCase {
    const char* name;
    int level;
    const char* marks[BOARD_SIZE];
    const char* kept[BOARD_SIZE];
    Cell played;
};

const PruneCase PRUNE_CASES[] = {
    {"level 3, only a cell beside a corner: dropped, then restored a level down", 3,
     {"........", ".1......", "........", "........", "........", "........", "........", "........"},
     {"........", ".1......", "........", "........", "........", "........", "........", "........"},
     {1, 1}},
    {"level 1 takes the corner over a ten-piece interior move", 1,
     {"1.......", "........", "........", "...A....", "........", "........", "........", "........"},
     {"1.......", "........", "........", "........", "........", "........", "........", "........"},
     {0, 0}},
    {"level 0 keeps everything and takes the ten", 0,
     {"1.......", "........", "........", "...A....", "........", "........", "........", "........"},
     {"1.......", "........", "........", "...A....", "........", "........", "........", "........"},
     {3, 3}},
    {"level 2, no corner: only the edges remain, the best of them is played", 2,
     {"........", "........", "...9....", "2.......", ".......3", "........", "........", "........"},
     {"........", "........", "........", "2.......", ".......3", "........", "........", "........"},
     {7, 4}},
    {"level 1 has no edge rule", 1,
     {"........", "........", "...9....", "2.......", "........", "........", "........", "........"},
     {"........", "........", "...9....", "2.......", "........", "........", "........", "........"},
     {3, 2}},
    // all twelve cells beside the corners go (an interior cell stays), eight of
    // them on the edges, which would otherwise win at level 3
    {"level 3 drops every cell beside a corner", 3,
     {".9....9.", "99....99", "........", "...1....", "........", "........", "99....99", ".9....9."},
     {"........", "........", "........", "...1....", "........", "........", "........", "........"},
     {3, 3}},
    {"level 3 drops an edge cell beside a corner, keeps the other edge", 3,
     {".5......", "........", "2.......", "........", "...7....", "........", "........", "........"},
     {"........", "........", "2.......", "........", "........", "........", "........", "........"},
     {0, 2}},
    {"level 4 drops the second ring and keeps the inner cell", 4,
     {"........", "..5.....", "........", "....1...", "........", "......6.", "........", "........"},
     {"........", "........", "........", "....1...", "........", "........", "........", "........"},
     {4, 3}},
    {"level 4, only the second ring: a level down keeps (4, 1) but not (6, 6) beside the corner", 4,
     {"........", "....4...", "........", "........", "........", "........", "......8.", "........"},
     {"........", "....4...", "........", "........", "........", "........", "........", "........"},
     {4, 1}},
};

}  // namespace

TEST(ComputerCells, PruningKeepsWhatTheLevelPrefersAndTheBestOfItIsPlayed) {
    for (const PruneCase& c : PRUNE_CASES) {
        SCOPED_TRACE(c.name);
        Board marks, scores, kept;
        scores_from(marks, c.marks);
        scores_from(scores, c.marks);
        scores_from(kept, c.kept);
        prune_scores(scores, marks, c.level);
        for (int col = 0; col < BOARD_SIZE; col++)
            for (int row = 0; row < BOARD_SIZE; row++)
                EXPECT_EQ(scores[col][row], kept[col][row]) << "cell " << col << ", " << row;
        queue_draws({0});   // one best cell: k = 2, and a 0 at once
        Cell played = pick_best_cell(scores, fixed_draw);
        EXPECT_EQ(played.col, c.played.col);
        EXPECT_EQ(played.row, c.played.row);
        EXPECT_EQ(draw_maxima, std::vector<int>{2});
    }
}

TEST(ComputerCells, TheFreshCopyRestoresWhatTheFirstScoresLeftOut) {
    // a target choice that zeroed the seat's own pieces: with nothing else on
    // the board, the copy of the marks brings the own piece back
    Board marks = {}, scores = {};
    marks[3][3] = 1;
    prune_scores(scores, marks, 2);
    EXPECT_EQ(scores[3][3], 1);
    // no mark at all: the pruning ends with nothing, it does not loop
    Board none = {}, empty_scores = {};
    prune_scores(empty_scores, none, 4);
    EXPECT_EQ(empty_scores[3][3], 0);
}

TEST(ComputerCells, ThePickFavoursEarlierBestCellsInColumnOrder) {
    const char* const rows[BOARD_SIZE] = {
        "........", "....5...", "........", ".5......", "........", "........", "..3.....", "........",
    };
    Board scores;
    scores_from(scores, rows);
    struct Case {
        std::vector<int> draws;
        Cell chosen;
    };
    // the best cells are (1, 3) and then (4, 1) in column order; each draws get_random(3)
    const Case cases[] = {
        {{0}, {1, 3}},
        {{2, 0}, {4, 1}},
        {{1, 3, 0}, {1, 3}},          // the scan starts over at the first best cell
        {{3, 1, 2, 0}, {4, 1}},
    };
    for (const Case& c : cases) {
        queue_draws(c.draws);
        Cell chosen = pick_best_cell(scores, fixed_draw);
        EXPECT_EQ(chosen.col, c.chosen.col);
        EXPECT_EQ(chosen.row, c.chosen.row);
        EXPECT_TRUE(all_draws_used());
        EXPECT_EQ(draw_maxima, std::vector<int>(c.draws.size(), 3));
    }
}

TEST(ComputerCells, WithNothingAboveZeroEveryCellDrawsAgainstTheCountOfZeros) {
    Board scores = {};
    queue_draws({5, 0});
    Cell chosen = pick_best_cell(scores, fixed_draw);
    EXPECT_EQ(chosen.col, 0);
    EXPECT_EQ(chosen.row, 1);
    EXPECT_EQ(draw_maxima, (std::vector<int>{64, 64}));
}
