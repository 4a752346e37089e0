// SPDX-License-Identifier: GPL-3.0-or-later
// Skills that change owners or clear the board by a scan: the colour
// exchanges, the two drawn sides, random owners, random removals and the
// reset of the board.
#include "match/rules/skills_board.h"
#include "platform/platform.h"
#include "shell/shell_state.h"
#include "skill_fixture.h"
#include <gtest/gtest.h>

namespace {

using Timers = std::vector<int>;

// The odd frame on which a row-by-row scan from frame 61 reaches a cell.
int scan_timer(int col, int row) { return 61 + 2 * (row * BOARD_SIZE + col); }

}  // namespace

TEST(Exchanges, TheColourSkillsTradeTheActingSidesPiecesWithTheLowestSeatInPlayOfTheirColour) {
    const char* const mixed[BOARD_SIZE] = {
        "03a.d1.n", "..b.c...", "........", "........", "........", "........", "........", "......30",
    };
    struct Case {
        int seat_count, skill;
        int colours[4];
        const char* after[BOARD_SIZE];
        Timers changes;
        int acting = 0;   // the seat that uses the skill
    };
    const Case cases[] = {
        // colour 4 is seat 3's: 0 <-> 3 and a <-> d, one cell per odd frame
        {4, 21, {1, 2, 3, 4},
         {"30d.a1.n", "..b.c...", "........", "........", "........", "........", "........", "......03"},
         {scan_timer(0, 0), scan_timer(1, 0), scan_timer(2, 0), scan_timer(4, 0), scan_timer(6, 7), scan_timer(7, 7)}},
        // colour 3 is seat 2's: 0 <-> 2 and a <-> c
        {4, 24, {1, 2, 3, 4},
         {"23c.d1.n", "..b.a...", "........", "........", "........", "........", "........", "......32"},
         {scan_timer(0, 0), scan_timer(2, 0), scan_timer(4, 1), scan_timer(7, 7)}},
        // seats 1 and 3 share colour 4: the lower one, seat 1, trades
        {4, 21, {1, 4, 3, 4},
         {"13b.d0.n", "..a.c...", "........", "........", "........", "........", "........", "......31"},
         {scan_timer(0, 0), scan_timer(2, 0), scan_timer(5, 0), scan_timer(2, 1), scan_timer(7, 7)}},
        // seat 2 plays for side 0 (it shares seat 0's colour): side 0's pieces trade
        {4, 21, {1, 2, 1, 4},
         {"30d.a1.n", "..b.c...", "........", "........", "........", "........", "........", "......03"},
         {scan_timer(0, 0), scan_timer(1, 0), scan_timer(2, 0), scan_timer(4, 0), scan_timer(6, 7), scan_timer(7, 7)},
         2},
        // colour 1 is the acting side's own; colour 7 nobody's
        {4, 23, {1, 2, 3, 4}, {}, {}},
        {4, 22, {1, 2, 3, 4}, {}, {}},
        // colour 4 belongs to seat 3, which is not in play with two seats
        {2, 21, {1, 2, 3, 4}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "skill " << c.skill << ", seat 1 colour " << c.colours[1] << ", seat "
                                        << c.acting << " acting");
        start_match(c.seat_count);
        for (int s = 0; s < SEAT_COUNT; s++) seats[s].colour = c.colours[s];
        current_seat = c.acting;
        draw_board(board, mixed);
        use_skill(c.skill);
        EXPECT_EQ(run_until_timer(60).sounds, std::vector<std::string>{});
        auto trace = run_to_hand_over();
        EXPECT_EQ(board_rows(board), rows_of(c.after[0] ? c.after : mixed));
        EXPECT_EQ(board_change_timers(trace), c.changes);
        EXPECT_EQ(sound_timers(trace, "set"), c.changes);
        EXPECT_EQ(end_timer(trace), 187);   // the 64 cells of the scan, 128 frames
    }
}

TEST(Exchanges, SkillTwentySevenTradesThePiecesOfTwoDrawnSides) {
    const char* const mixed[BOARD_SIZE] = {
        "0123abcd", "n.......", "........", "........", "........", "........", "........", "3210dcba",
    };
    for (int seed = 1; seed <= 6; seed++) {
        SCOPED_TRACE(seed);
        start_match(4);
        seats[2].colour = seats[0].colour;   // seat 2 plays for side 0
        draw_board(board, mixed);
        // the draws: two seats at a time, each taken to its side, until the sides differ
        seed_random(seed);
        int a, b;
        do {
            a = side_owner(get_random(3));
            b = side_owner(get_random(3));
        } while (a == b);
        Board expected;
        draw_board(expected, mixed);
        for (auto& column : expected)
            for (int& v : column) v = exchanged_piece(v, a, b);

        seed_random(seed);
        use_skill(27);
        run_until_timer(60);
        EXPECT_EQ(skill_work_a, a);
        EXPECT_EQ(skill_work_b, b);
        auto trace = run_to_hand_over();
        EXPECT_EQ(board_rows(board), board_rows(expected));
        EXPECT_EQ(sound_timers(trace, "magic"), Timers{61});
        EXPECT_EQ(end_timer(trace), 61);
    }
}

TEST(Exchanges, SkillTwentySevenWithOneSideInPlayDrawsNothingAndChangesNothing) {
    const char* const one_side[BOARD_SIZE] = {
        "0a......", "........", "........", "........", "........", "........", "........", "........",
    };
    start_match(3);
    for (SeatRecord& seat : seats) seat.colour = 5;
    draw_board(board, one_side);
    seed_random(11);
    int first_draw = get_random(1000);
    seed_random(11);
    use_skill(27);
    run_until_timer(60);
    EXPECT_EQ(get_random(1000), first_draw);
    auto trace = run_to_hand_over();
    EXPECT_EQ(board_rows(board), rows_of(one_side));
    EXPECT_EQ(end_timer(trace), 61);
}

TEST(Exchanges, SkillTwentyEightDrawsASideForEveryCellAndKeepsBlocksAsBlocks) {
    const char* const mixed[BOARD_SIZE] = {
        "0.a.n...", "..1.b...", "........", "...2c...", "........", "........", "........", "n......a",
    };
    for (int seed = 1; seed <= 4; seed++) {
        SCOPED_TRACE(seed);
        Board expected;
        draw_board(expected, mixed);
        seed_random(seed);
        for (int col = 0; col < BOARD_SIZE; col++)
            for (int row = 0; row < BOARD_SIZE; row++) {
                int side = get_random(2);   // drawn for empty cells too
                int& v = expected[col][row];
                if (v >= BLOCK_OFFSET && v < NEUTRAL_STONE) v = side + BLOCK_OFFSET;
                else if (v >= 0) v = side;
            }
        start_match(3);
        draw_board(board, mixed);
        seed_random(seed);
        use_skill(28);
        auto trace = run_to_hand_over();
        EXPECT_EQ(board_rows(board), board_rows(expected));
        EXPECT_EQ(sound_timers(trace, "magic"), Timers{61});
        EXPECT_EQ(end_timer(trace), 61);
    }
}

TEST(Exchanges, SkillTwentySixRemovesEachPieceItMeetsOnADrawOfZero) {
    const char* const crowded[BOARD_SIZE] = {
        "01010101", "........", "abab....", "........", "nnnn0000", "........", "........", "1111....",
    };
    const int seed = 5;
    Board expected;
    draw_board(expected, crowded);
    Timers removals;
    seed_random(seed);
    for (int row = 0; row < BOARD_SIZE; row++)
        for (int col = 0; col < BOARD_SIZE; col++)
            if (expected[col][row] >= 0 && get_random(4) == 0) {
                expected[col][row] = EMPTY_CELL;
                removals.push_back(scan_timer(col, row));
            }
    ASSERT_GT(removals.size(), 1u);

    start_match(2);
    draw_board(board, crowded);
    seed_random(seed);
    use_skill(26);
    EXPECT_EQ(run_until_timer(60).sounds, std::vector<std::string>{"wind"});
    auto trace = run_to_hand_over();
    EXPECT_EQ(board_rows(board), board_rows(expected));
    EXPECT_EQ(board_change_timers(trace), removals);
    EXPECT_EQ(end_timer(trace), 187);
}

TEST(Exchanges, SkillTwentyNineClearsTheBoardRebuildsTheCentreInSeatNumbersAndZeroesEveryCharge) {
    struct Case {
        int seat_count;
        const char* centre[2];   // rows 3 and 4
    };
    const Case cases[] = {{2, {"...01...", "...10..."}}, {3, {"...ab...", "...c...."}}, {4, {"...ab...", "...cd..."}}};
    const char* const crowded[BOARD_SIZE] = {
        "01010101", "........", "abab....", "...nn...", "..0000..", "........", "........", "1111....",
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seat_count);
        start_match(c.seat_count);
        seats[1].colour = seats[0].colour;   // the centre is in seat numbers even for a shared colour
        for (SeatRecord& seat : seats) seat.charge = 12;
        draw_board(board, crowded);
        use_skill(29);
        EXPECT_EQ(run_until_timer(60).sounds, std::vector<std::string>{"skill_border"});
        EXPECT_EQ(reset_skill_used, 0);
        auto trace = run_to_hand_over();
        const char* const after[BOARD_SIZE] = {
            "........", "........", "........", c.centre[0], c.centre[1], "........", "........", "........",
        };
        EXPECT_EQ(board_rows(board), rows_of(after));
        for (const SeatRecord& seat : seats) EXPECT_EQ(seat.charge, 0);
        EXPECT_EQ(reset_skill_used, 1);
        EXPECT_EQ(sound_timers(trace, "magic"), Timers{187});
        EXPECT_EQ(sound_timers(trace, "change").size(), 22u);   // one per piece removed
        EXPECT_EQ(end_timer(trace), 187);
    }
}
