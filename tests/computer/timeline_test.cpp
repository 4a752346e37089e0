// SPDX-License-Identifier: GPL-3.0-or-later
// A computer seat's turn frame by frame: nothing happens but on its frames,
// a cell is scored, pruned and picked, a skill is used as X uses it, a skill's
// target follows, and a seat with nothing to do passes quickly.
#include "match/rules/computer.h"
#include "match/view/effects.h"
#include "match_rules/match_fixture.h"
#include "platform/platform.h"
#include "shell/shell_state.h"
#include <cstring>
#include <gtest/gtest.h>

namespace {

const char* const STANDARD_START[BOARD_SIZE] = {
    "........", "........", "........", "...01...", "...10...", "........", "........", "........",
};

// Seat 0 a keyboard seat, seat 1 the computer, whose turn starts now.
void computer_turn(const char* const rows[BOARD_SIZE], int character, int charge, int level) {
    start_match(2);
    human_count = cpu_count = 1;
    seats[1].is_cpu = 1;
    seats[1].character = character;
    seats[1].charge = charge;
    cpu_level = level;
    draw_board(board, rows);
    current_seat = 1;
    seed_random(11);
}

// Runs frames until phase 2 has reached `timer` (the set-up frame included).
void run_until_timer(int timer) {
    for (int guard = 0; guard < 2000; guard++) {
        if (match_phase == 2 && scene_timer == timer) return;
        run_frame();
    }
    FAIL() << "phase 2 never reached frame " << timer;
}

bool same_board(const Board& a, const Board& b) { return memcmp(a, b, sizeof(Board)) == 0; }

}  // namespace

TEST(ComputerTurn, APlacementIsScoredAt60PrunedAt120AndPickedAt180) {
    // seat 1 can take the corner (0, 0) turning one, or (2, 3) turning two
    const char* const rows[BOARD_SIZE] = {
        "........", ".0......", "..1.....", "...001..", "........", "........", "........", "........",
    };
    struct Case {
        int level;
        Cell played;
    };
    for (Case c : {Case{1, {0, 0}}, Case{0, {2, 3}}}) {
        SCOPED_TRACE(c.level);
        computer_turn(rows, 0, 0, c.level);
        run_until_timer(59);
        Board unscored = {};
        EXPECT_TRUE(same_board(cpu_scores, unscored));
        run_frame();
        EXPECT_TRUE(same_board(cpu_scores, move_marks));
        EXPECT_EQ(move_marks[0][0], 1);
        EXPECT_EQ(move_marks[2][3], 2);
        run_until_timer(120);
        EXPECT_EQ(cpu_scores[2][3], c.level == 0 ? 2 : 0);
        EXPECT_EQ(cpu_scores[0][0], 1);
        run_until_timer(179);
        EXPECT_EQ(match_phase, 2);
        run_frame();
        EXPECT_EQ(match_phase, 3);
        EXPECT_EQ(cursor_col, c.played.col);
        EXPECT_EQ(cursor_row, c.played.row);
        run_frame();
        EXPECT_EQ(board[c.played.col][c.played.row], 1);
        EXPECT_EQ(current_seat, 0);
    }
}

TEST(ComputerTurn, ARichSeatUsesItsSkillAt120AsXDoesThenAimsAwayFromItsOwnPieces) {
    computer_turn(STANDARD_START, 0, 30, 2);
    run_until_timer(60);
    EXPECT_EQ(cpu_use_skill, 1);
    EXPECT_EQ(menu_index, 1);   // the take-over, with more than 9 charge
    run_until_timer(119);
    EXPECT_EQ(skill_active, 0);
    EXPECT_EQ(seats[1].charge, 30);
    run_frame();
    EXPECT_EQ(skill_active, 1);
    EXPECT_EQ(seats[1].charge, 20);
    EXPECT_EQ(scene_timer, 1);
    EXPECT_EQ(turn_clock, 0);
    ASSERT_EQ(live_effects_of_kind(EFFECT_SKILL_CUT_IN), 1);
    for (const EffectRecord& e : effects)
        if (e.kind == EFFECT_SKILL_CUT_IN) {
            EXPECT_EQ(e.x, 420);   // seat 1 is odd
            EXPECT_EQ(e.picture, STAND_HANDLE + 0);
        }

    // the target: every piece is marked, the seat's own are scored 0
    run_until_timer(120);
    EXPECT_EQ(cpu_scores[3][3], 1);
    EXPECT_EQ(cpu_scores[4][4], 1);
    EXPECT_EQ(cpu_scores[4][3], 0);
    EXPECT_EQ(cpu_scores[3][4], 0);
    run_until_timer(239);
    EXPECT_EQ(match_phase, 2);
    run_frame();
    ASSERT_EQ(match_phase, 3);
    ASSERT_TRUE(on_board(cursor_col, cursor_row));
    EXPECT_EQ(board[cursor_col][cursor_row], 0);
    run_frame();
    EXPECT_EQ(board[cursor_col][cursor_row], 1);   // taken over
}

TEST(ComputerTurn, ARichCharacterFiveWithNobodyToExchangeWithPlacesInstead) {
    computer_turn(STANDARD_START, 5, 30, 2);
    seats[0].colour = 2;
    seats[1].colour = 5;
    run_until_timer(60);
    EXPECT_EQ(cpu_use_skill, 0);
    EXPECT_TRUE(same_board(cpu_scores, move_marks));
    run_until_timer(179);
    run_frame();
    EXPECT_EQ(skill_active, 0);
    EXPECT_EQ(seats[1].charge, 30);
    EXPECT_EQ(match_phase, 3);
}

TEST(ComputerTurn, ASeatWithNothingToPlayPassesAtCountTen) {
    // seat 1's lone stone brackets nothing
    const char* const rows[BOARD_SIZE] = {
        "........", "........", "........", "...0....", "........", "........", "........", "1.......",
    };
    struct Case {
        const char* name;
        int character, charge;
        int hurry_at;   // phase-2 frame of the hurried clock, counted from the turn's start
    };
    const Case cases[] = {
        {"no skill: the clock is hurried at 60", 0, 0, 60},
        // 30 charge: skill 4 is used at 120, restarting the timer at 1; with no
        // placement after it, the clock is hurried at the skill turn's 120
        {"the lost-turn skill with no placement after it", 1, 30, 120 + 119},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        computer_turn(rows, c.character, c.charge, 2);
        run_frame();   // the set-up
        ASSERT_EQ(seats[1].can_move, 0);
        int frame = 0;
        while (match_phase == 2 && turn_clock < 10 && frame < 1000) {
            run_frame();
            frame++;
        }
        EXPECT_EQ(frame, c.hurry_at);
        EXPECT_EQ(turn_clock, 10);
        EXPECT_EQ(scene_timer, 1);
        int hurried = frame;
        while (match_phase == 2 && frame < 1000) {
            run_frame();
            frame++;
        }
        EXPECT_EQ(frame - hurried, 59);   // the count steps to 11 when the timer reaches 60 again
        EXPECT_EQ(turn_clock, 11);
        EXPECT_EQ(match_phase, 3);
        EXPECT_EQ(board[0][7], 1);
    }
}
