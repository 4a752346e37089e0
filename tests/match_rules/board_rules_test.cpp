// SPDX-License-Identifier: GPL-3.0-or-later
// Bracketing, marks and the one-side rule, on board values alone.
#include "match/rules/board_rules.h"
#include "match_fixture.h"
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

static void copy_board(Board& to, const Board& from) { memcpy(to, from, sizeof(Board)); }

// Move sequences of a two-seat game from the standard centre: every marked
// cell is a move, the walk turns the pieces, and the other seat moves next.
static long long count_sequences(const Board& cells, int owner, int depth) {
    if (depth == 0) return 1;
    Board marks;
    compute_move_marks(cells, owner, marks);
    long long total = 0;
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++)
            if (marks[col][row] > 0) {
                Board next;
                copy_board(next, cells);
                apply_placement(next, col, row, owner);
                total += count_sequences(next, 1 - owner, depth - 1);
            }
    return total;
}

TEST(BoardRules, MoveSequencesFromTheStandardStartMatchTheReferenceCounts) {
    const char* const start[BOARD_SIZE] = {
        "........", "........", "........", "...01...", "...10...", "........", "........", "........",
    };
    Board cells;
    draw_board(cells, start);
    const long long expected[] = {4, 12, 56, 244, 1396, 8200, 55092};
    for (int depth = 1; depth <= 7; depth++)
        EXPECT_EQ(count_sequences(cells, 0, depth), expected[depth - 1]) << "depth " << depth;
}

struct WalkCase {
    const char* name;
    const char* rows[BOARD_SIZE];
    Cell placed;
    int owner;
    std::vector<std::pair<int, int>> turned;   // in turning order
    int mark;                                  // the placed cell's mark before placing
};

static const WalkCase WALK_CASES[] = {
    {"far end first",
     {"..110...", "........", "........", "........", "........", "........", "........", "........"},
     {1, 0}, 0, {{3, 0}, {2, 0}}, 2},
    {"another side's block is passed over and still brackets",
     {".b10....", "........", "........", "........", "........", "........", "........", "........"},
     {0, 0}, 0, {{2, 0}}, 2},
    {"only blocks between: a legal choice that turns nothing",
     {".bb0....", "........", "........", "........", "........", "........", "........", "........"},
     {0, 0}, 0, {}, 2},
    {"the neutral stone turns for any side",
     {".na.....", "........", "........", "........", "........", "........", "........", "........"},
     {0, 0}, 0, {{1, 0}}, 1},
    {"an own block next to the cell stops the direction",
     {".a10....", "........", "........", "........", "........", "........", "........", "........"},
     {0, 0}, 0, {}, 0},
    {"a line to the edge without an own piece turns nothing",
     {".1111111", "........", "........", "........", "........", "........", "........", "........"},
     {0, 0}, 0, {}, 0},
    {"a gap ends the line",
     {".1.0....", "........", "........", "........", "........", "........", "........", "........"},
     {0, 0}, 0, {}, 0},
    {"directions in order: up, right, down, left",
     {"........", "...0....", "...1....", ".01.10..", "...1....", "...0....", "........", "........"},
     {3, 3}, 0, {{3, 2}, {4, 3}, {3, 4}, {2, 3}}, 4},
    {"diagonals far end first; a line ending in another side's stone at the edge turns nothing",
     {"0.......", ".3......", "..3.....", "........", "....3...", ".....3..", "......b.", "........"},
     {3, 3}, 1, {{5, 5}, {4, 4}}, 2},
};

TEST(BoardRules, TheWalkTurnsBracketedStonesInOrderAndTheMarkCountsEveryPieceBetween) {
    for (const WalkCase& c : WALK_CASES) {
        SCOPED_TRACE(c.name);
        Board cells, marks;
        draw_board(cells, c.rows);
        ASSERT_EQ(cells[c.placed.col][c.placed.row], EMPTY_CELL);
        compute_move_marks(cells, c.owner, marks);
        EXPECT_EQ(marks[c.placed.col][c.placed.row], c.mark);
        TurnedCells turned;
        cells_turned_by(cells, c.placed.col, c.placed.row, c.owner, turned);
        std::vector<std::pair<int, int>> got;
        for (int i = 0; i < turned.count; i++) got.push_back({turned.cells[i].col, turned.cells[i].row});
        EXPECT_EQ(got, c.turned);
    }
}

TEST(BoardRules, PlacementTurnsOnlyStonesAndLeavesBlocksStanding) {
    const char* const rows[BOARD_SIZE] = {
        ".b1n0...", "........", "........", "........", "........", "........", "........", "........",
    };
    Board cells;
    draw_board(cells, rows);
    apply_placement(cells, 0, 0, 0);
    EXPECT_EQ(cells[0][0], 0);
    EXPECT_EQ(cells[1][0], 5);   // side 1's block stays
    EXPECT_EQ(cells[2][0], 0);
    EXPECT_EQ(cells[3][0], 0);   // the neutral stone is side 0's now
    EXPECT_EQ(cells[4][0], 0);
}

TEST(BoardRules, MarksOnlyOnEmptyCellsAndTheCountOfMarkedCells) {
    const char* const rows[BOARD_SIZE] = {
        "........", "........", "........", "...01...", "...10...", "........", "........", "........",
    };
    Board cells, marks;
    draw_board(cells, rows);
    EXPECT_EQ(compute_move_marks(cells, 0, marks), 4);
    EXPECT_EQ(marks[4][2], 1);
    EXPECT_EQ(marks[5][3], 1);
    EXPECT_EQ(marks[2][4], 1);
    EXPECT_EQ(marks[3][5], 1);
    EXPECT_EQ(marks[3][3], 0);   // occupied cells are never marked
    // a seat whose side has no piece cannot bracket anything
    EXPECT_EQ(compute_move_marks(cells, 2, marks), 0);
}

struct OneSideCase {
    const char* name;
    const char* rows[BOARD_SIZE];
    bool one_side;
};

static const OneSideCase ONE_SIDE_CASES[] = {
    {"stones and a block of side 1 only",
     {"........", "........", "...11...", "...1b...", "........", "........", "........", "........"}, true},
    {"one neutral stone keeps the match going",
     {"........", "........", "...11...", "...1bn..", "........", "........", "........", "........"}, false},
    {"two sides",
     {"........", "........", "...10...", "...01...", "........", "........", "........", "........"}, false},
    {"only neutral stones belong to nobody",
     {"n.......", "........", "........", "........", "........", "........", "........", ".......n"}, false},
    {"an empty board", {"........", "........", "........", "........", "........", "........", "........", "........"},
     true},
    {"side 3's block is the last piece in column order",
     {"3.......", "........", "........", "........", "........", "........", "........", ".......d"}, true},
};

TEST(BoardRules, OneSideOwnsAllUnlessAnotherSideOrANeutralStoneStands) {
    for (const OneSideCase& c : ONE_SIDE_CASES) {
        SCOPED_TRACE(c.name);
        Board cells;
        draw_board(cells, c.rows);
        EXPECT_EQ(one_side_owns_all(cells), c.one_side);
    }
}

TEST(BoardRules, FullBoard) {
    Board cells;
    for (auto& column : cells)
        for (int& v : column) v = NEUTRAL_STONE;
    EXPECT_TRUE(board_full(cells));
    cells[7][7] = EMPTY_CELL;
    EXPECT_FALSE(board_full(cells));
}
