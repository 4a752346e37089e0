// SPDX-License-Identifier: GPL-3.0-or-later
// The turn cycle driven frame by frame: set-up, keys, clock, time-up,
// resolution, hand-over and the end test.
#include "match/rules/turn_flow.h"
#include "match/view/effects.h"
#include "match_fixture.h"
#include "platform/platform.h"
#include "shell/input.h"
#include "shell/shell_state.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

const char* const STANDARD_START[BOARD_SIZE] = {
    "........", "........", "........", "...01...", "...10...", "........", "........", "........",
};

void start_standard_match(int seat_count) {
    start_match(seat_count);
    draw_board(board, STANDARD_START);
}

// Phase 1 and the first frame of phase 2, where the skill box settles.
void begin_turn() {
    ASSERT_EQ(match_phase, 1);
    run_frame();
    run_frame();
}

// The resolution of a placement turn that chose nothing, to look at the hand-over alone.
void hand_over_from(int seat) {
    current_seat = turn_seat = seat;
    skill_active = 0;
    cursor_col = -1;
    turn_clock = 0;
    match_phase = 3;
    run_frame();
}

}  // namespace

TEST(TurnFlow, TurnSetUpFixesTheSideMarksTheChoicesAndPlacesTheCursor) {
    struct Case {
        int seat, owner, can_move, col, row;
    };
    // seat 2 shares seat 0's colour; seat 3's side has no piece on the board
    const Case cases[] = {{0, 0, 1, 3, 3}, {1, 1, 1, 4, 3}, {2, 0, 1, 3, 4}, {3, 3, 0, 4, 4}};
    for (const Case& c : cases) {
        start_standard_match(4);
        seats[2].colour = 1;
        current_seat = c.seat;
        seats[c.seat].can_move = 1 - c.can_move;
        skill_active = 1;
        cpu_use_skill = 1;
        turn_clock = 5;
        run_frame();
        SCOPED_TRACE(c.seat);
        EXPECT_EQ(match_phase, 2);
        EXPECT_EQ(turn_seat, c.seat);
        EXPECT_EQ(stone_owner, c.owner);
        EXPECT_EQ(seats[c.seat].can_move, c.can_move);
        EXPECT_EQ(cursor_col, c.col);
        EXPECT_EQ(cursor_row, c.row);
        EXPECT_EQ(menu_index, 30);
        EXPECT_EQ(scene_timer, 0);
        EXPECT_EQ(turn_clock, 0);
        EXPECT_EQ(skill_active, 0);
        EXPECT_EQ(cpu_use_skill, 0);
        int marked = 0;
        for (auto& column : move_marks)
            for (int m : column) marked += m > 0;
        EXPECT_EQ(marked, c.can_move ? 4 : 0);
    }
}

TEST(TurnFlow, TheCursorWrapsAtEveryEdge) {
    start_standard_match(2);
    begin_turn();
    for (int i = 0; i < 3; i++) run_frame({KEY_UP});
    EXPECT_EQ(cursor_row, 0);
    run_frame({KEY_UP});
    EXPECT_EQ(cursor_row, 7);
    run_frame({KEY_DOWN});
    EXPECT_EQ(cursor_row, 0);
    for (int i = 0; i < 3; i++) run_frame({KEY_LEFT});
    EXPECT_EQ(cursor_col, 0);
    run_frame({KEY_LEFT});
    EXPECT_EQ(cursor_col, 7);
    run_frame({KEY_RIGHT});
    EXPECT_EQ(cursor_col, 0);
    // a held key moves once
    key_hold[KEY_RIGHT] = 2;
    run_frame();
    EXPECT_EQ(cursor_col, 0);
}

TEST(TurnFlow, ZOnlyConfirmsAMarkedCellAndThePlacementHandsTheTurnOver) {
    start_standard_match(2);
    begin_turn();
    run_frame({KEY_Z});   // (3, 3) holds a stone
    EXPECT_EQ(match_phase, 2);
    run_frame({KEY_RIGHT});
    run_frame({KEY_UP});
    run_frame({KEY_Z});   // (4, 2) brackets (4, 3)
    EXPECT_EQ(match_phase, 3);
    run_frame();
    EXPECT_EQ(board[4][2], 0);
    EXPECT_EQ(board[4][3], 0);
    EXPECT_EQ(current_seat, 1);
    EXPECT_EQ(match_phase, 1);
    run_frame();
    EXPECT_EQ(turn_seat, 1);
    EXPECT_EQ(stone_owner, 1);
}

TEST(TurnFlow, TheSkillBoxStepsThroughTheCharactersSkillsAndWraps) {
    start_standard_match(2);
    seats[0].character = 1;   // skills 2..4
    begin_turn();
    EXPECT_EQ(menu_index, 2);
    std::vector<int> shown;
    for (int i = 0; i < 3; i++) {
        run_frame({KEY_C});
        shown.push_back(menu_index);
    }
    EXPECT_EQ(shown, (std::vector<int>{3, 4, 2}));
}

TEST(TurnFlow, XUsesTheShownSkillOnlyWhenTheChargeCoversItsCost) {
    struct Case {
        int seat, charge;
        bool used;
        int cut_in_x;
    };
    const Case cases[] = {{0, 4, false, 0}, {0, 5, true, 220}, {1, 7, true, 420}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seat * 100 + c.charge);
        start_standard_match(2);
        current_seat = c.seat;
        seats[c.seat].character = 2;   // skill 5, cost 5
        seats[c.seat].charge = c.charge;
        begin_turn();
        run_frames(20);
        run_frame({KEY_X});
        EXPECT_EQ(skill_active, c.used ? 1 : 0);
        EXPECT_EQ(seats[c.seat].charge, c.used ? c.charge - 5 : c.charge);
        EXPECT_EQ(live_effects_of_kind(EFFECT_SKILL_CUT_IN), c.used ? 1 : 0);
        if (!c.used) continue;
        EXPECT_EQ(scene_timer, 1);
        EXPECT_EQ(turn_clock, 0);
        const EffectRecord& cut_in = effects[0];
        EXPECT_EQ(cut_in.kind, EFFECT_SKILL_CUT_IN);
        EXPECT_EQ(cut_in.picture, STAND_HANDLE + 2);
        EXPECT_EQ(cut_in.x, c.cut_in_x);
        EXPECT_EQ(cut_in.y, 240);
        EXPECT_DOUBLE_EQ(cut_in.angle, M_PI / 2);
        EXPECT_EQ(cut_in.speed, 1);
        EXPECT_EQ(cut_in.alpha, 0);
    }
}

TEST(TurnFlow, XOnTheFrameZConfirmsACellKeepsThePlacementAndTheCharge) {
    start_standard_match(2);
    seats[0].charge = 30;
    begin_turn();
    run_frame({KEY_RIGHT});
    run_frame({KEY_UP});
    run_frame({KEY_Z, KEY_X});
    EXPECT_EQ(skill_active, 0);
    EXPECT_EQ(seats[0].charge, 30);
    run_frame();
    EXPECT_EQ(board[4][2], 0);
    EXPECT_EQ(current_seat, 1);
}

TEST(TurnFlow, ATurnLeftAloneEndsOnItsSixHundredSixtiethFrame) {
    start_standard_match(2);
    run_frame();
    run_frames(659);
    EXPECT_EQ(match_phase, 2);
    EXPECT_EQ(turn_clock, 10);
    run_frame();
    EXPECT_EQ(match_phase, 3);
    EXPECT_EQ(turn_clock, 11);
    EXPECT_EQ(scene_timer, 61);
}

TEST(TurnFlow, CtrlJumpsTheClockToTenAndTheTurnEndsFiftyNineFramesLater) {
    start_standard_match(2);
    run_frame();
    run_frames(3 * 60 + 10);
    EXPECT_EQ(turn_clock, 3);
    run_frame({KEY_LCTRL});
    EXPECT_EQ(turn_clock, 10);
    EXPECT_EQ(scene_timer, 1);
    run_frames(20);
    run_frame({KEY_RCTRL});   // at count 10 Ctrl does nothing more
    EXPECT_EQ(scene_timer, 22);
    run_frames(37);
    EXPECT_EQ(match_phase, 2);
    run_frame();
    EXPECT_EQ(match_phase, 3);
}

TEST(TurnFlow, AtTimeUpTheMarkedCellUnderTheCursorIsPlayed) {
    start_standard_match(2);
    begin_turn();
    run_frame({KEY_DOWN});
    run_frame({KEY_LEFT});   // (2, 4)
    run_frame({KEY_LCTRL});
    run_frames(59);
    ASSERT_EQ(match_phase, 3);
    run_frame();
    EXPECT_EQ(board[2][4], 0);
    EXPECT_EQ(board[3][4], 0);
    EXPECT_EQ(current_seat, 1);
}

TEST(TurnFlow, AtTimeUpOffTheMarksChanceChoosesAMarkedCell) {
    for (int seed = 1; seed <= 5; seed++) {
        start_standard_match(2);
        seed_random(seed);
        run_frame();
        Board marks_before;
        memcpy(marks_before, move_marks, sizeof(Board));
        run_frames(660);
        ASSERT_EQ(match_phase, 3);
        run_frame();
        ASSERT_GE(cursor_col, 0);
        EXPECT_GT(marks_before[cursor_col][cursor_row], 0);
        EXPECT_EQ(board[cursor_col][cursor_row], 0);
        EXPECT_EQ(current_seat, 1);
    }
}

TEST(TurnFlow, ASeatWithNothingToChooseWaitsAndPassesWhenTimeRunsOut) {
    start_standard_match(3);   // seat 2 has no piece on a two-seat centre
    current_seat = 2;
    run_frame();
    EXPECT_EQ(seats[2].can_move, 0);
    run_frames(660);
    run_frame();
    EXPECT_EQ(cursor_col, -1);
    EXPECT_EQ(seats[2].can_move, 0);
    EXPECT_EQ(current_seat, 0);
    EXPECT_EQ(match_phase, 1);
    EXPECT_EQ(board[3][3], 0);
    EXPECT_EQ(board[4][3], 1);
}

TEST(TurnFlow, AComputerSeatReadsNoKeysAndPlaysOnItsOwnFrame) {
    start_standard_match(2);
    seats[1].is_cpu = 1;
    current_seat = 1;
    begin_turn();
    run_frame({KEY_RIGHT});
    run_frame({KEY_Z});
    EXPECT_EQ(cursor_col, 4);
    EXPECT_EQ(match_phase, 2);
    run_frames(176);
    EXPECT_EQ(match_phase, 2);
    run_frame();   // its pick, on the turn's frame 180
    ASSERT_EQ(match_phase, 3);
    run_frame();
    int ones = 0;
    for (auto& column : board)
        for (int v : column) ones += v == 1;
    EXPECT_EQ(ones, 4);   // one placed, one turned
}

TEST(TurnFlow, TheHandOverPassesOutSeatsAndSkipsOneWhenAsked) {
    struct Case {
        const char* name;
        int seat_count, from, out_seat, skip, expected;
    };
    const Case cases[] = {
        {"three seats, seat 2 out: from 1 to 0", 3, 1, 2, 0, 0},
        {"from the last seat back to 0", 4, 3, -1, 0, 0},
        {"two seats and a skip: the mover again", 2, 0, -1, 1, 0},
        {"a skip after passing an out seat", 4, 0, 1, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_standard_match(c.seat_count);
        if (c.out_seat >= 0) seats[c.out_seat].hp = 0;
        skip_next = c.skip;
        hand_over_from(c.from);
        EXPECT_EQ(current_seat, c.expected);
        EXPECT_EQ(skip_next, 0);
        EXPECT_EQ(match_phase, 1);
        if (c.out_seat >= 0) {
            EXPECT_EQ(seats[c.out_seat].can_move, 0);
        }
    }
}

TEST(TurnFlow, AfterFourExtraMovesTheCountRunsOneToSevenAndBackToZero) {
    start_standard_match(2);
    seats[0].double_move_count = 1;
    std::vector<int> movers, counts;
    for (int i = 0; i < 11; i++) {
        hand_over_from(current_seat);
        movers.push_back(current_seat);
        counts.push_back(seats[0].double_move_count);
    }
    EXPECT_EQ(movers, (std::vector<int>{0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(counts, (std::vector<int>{2, 3, 3, 4, 5, 5, 6, 7, 7, 0, 0}));
}

TEST(TurnFlow, WhenNoSeatIsStandingTheSearchStopsAndTheMatchEnds) {
    start_standard_match(3);
    for (int s = 0; s < 3; s++) seats[s].hp = 0;
    scene_timer = 100;
    hand_over_from(1);
    EXPECT_EQ(current_seat, 1);
    EXPECT_EQ(match_phase, 4);
    EXPECT_EQ(scene_timer, 0);
    for (int s = 0; s < 3; s++) EXPECT_EQ(seats[s].can_move, 0);
}

TEST(TurnFlow, TheMatchEndsOnAnyOfTheFourConditions) {
    const char* const full_two_sides[BOARD_SIZE] = {
        "01010101", "01010101", "01010101", "01010101", "01010101", "01010101", "01010101", "01010101",
    };
    const char* const one_side[BOARD_SIZE] = {
        "........", "........", "...00...", "...0a...", "........", "........", "........", "........",
    };
    const char* const one_side_and_neutral[BOARD_SIZE] = {
        "........", "........", "...00...", "...0an..", "........", "........", "........", "........",
    };
    struct Case {
        const char* name;
        int seat_count;
        const char* const* rows;   // nullptr: the standard centre
        int hp_zero_seat, moves_left;
        bool over;
    };
    const Case cases[] = {
        {"play goes on", 2, nullptr, -1, 1, false},
        {"one seat left standing", 2, nullptr, 1, 1, true},
        {"two of three still standing", 3, nullptr, 2, 1, false},
        {"nobody can move", 3, nullptr, -1, 0, true},
        {"a full board", 2, full_two_sides, -1, 1, true},
        {"one side owns every piece", 2, one_side, -1, 1, true},
        {"one side and a neutral stone", 2, one_side_and_neutral, -1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_standard_match(c.seat_count);
        if (c.rows) draw_board(board, c.rows);
        if (c.hp_zero_seat >= 0) seats[c.hp_zero_seat].hp = 0;
        for (int s = 0; s < SEAT_COUNT; s++) seats[s].can_move = c.moves_left;
        EXPECT_EQ(match_end_reached(), c.over);
    }
}

TEST(TurnFlow, SeatsOutsideTheMatchDoNotKeepItGoing) {
    start_standard_match(2);
    seats[0].can_move = seats[1].can_move = 0;
    seats[2].can_move = 1;
    seats[2].hp = 100;
    EXPECT_TRUE(match_end_reached());
}

TEST(TurnFlow, TwoSeatsOfOneColourEndTheMatchWithTheirFirstTurn) {
    start_match(2);
    seats[1].colour = 1;
    const char* const rows[BOARD_SIZE] = {
        "........", "........", "........", "...00...", "...00...", "........", "........", "........",
    };
    draw_board(board, rows);
    run_frame();
    EXPECT_EQ(seats[0].can_move, 0);
    run_frames(660);
    run_frame();
    EXPECT_EQ(match_phase, 4);
}

TEST(TurnFlow, ABombSkillTurnAimsAtAnyPieceAndHandsOverAfterItsWait) {
    start_standard_match(2);
    seats[0].charge = 5;   // character 0, skill 0 costs 5
    begin_turn();
    run_frame({KEY_X});
    ASSERT_EQ(skill_active, 1);
    run_frames(59);
    EXPECT_EQ(scene_timer, 60);
    EXPECT_EQ(move_marks[3][3], 1);   // every piece is a target, even the seat's own
    EXPECT_EQ(move_marks[4][3], 1);
    EXPECT_EQ(move_marks[2][2], 0);
    run_frame({KEY_RIGHT});
    run_frame({KEY_Z});
    EXPECT_EQ(match_phase, 3);
    run_frame();
    EXPECT_EQ(board[4][3], EMPTY_CELL);
    EXPECT_EQ(live_effects_of_kind(EFFECT_BLAST), 1);
    EXPECT_EQ(scene_timer, 0);
    run_frames(59);
    EXPECT_EQ(match_phase, 3);
    run_frame();
    EXPECT_EQ(match_phase, 1);
    EXPECT_EQ(current_seat, 1);
}

TEST(TurnFlow, TheTakeOverKeepsTheKindOfPiece) {
    struct Case {
        int before, after;
    };
    const Case cases[] = {{5, 4}, {8, 0}, {1, 0}, {0, 0}, {4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        start_standard_match(2);
        board[0][0] = c.before;
        stone_owner = 0;
        skill_active = 1;
        menu_index = 1;
        cursor_col = cursor_row = 0;
        match_phase = 3;
        scene_timer = 61;
        run_frame();
        EXPECT_EQ(board[0][0], c.after);
        EXPECT_EQ(match_phase, 3);
    }
}

TEST(TurnFlow, ALostTurnSkillStillPlacesOnAMarkedCell) {
    start_standard_match(2);
    seats[0].character = 1;
    seats[0].charge = 10;
    begin_turn();
    run_frame({KEY_C});
    run_frame({KEY_C});   // skill 4
    ASSERT_EQ(menu_index, 4);
    run_frame({KEY_X});
    ASSERT_EQ(skill_active, 1);
    run_frames(60);
    EXPECT_EQ(seats[0].can_move, 1);
    run_frame({KEY_Z});   // (3, 3) is not a placement
    EXPECT_EQ(match_phase, 2);
    run_frame({KEY_DOWN});
    run_frame({KEY_LEFT});
    run_frame({KEY_Z});   // (2, 4)
    ASSERT_EQ(match_phase, 3);
    run_frame();
    EXPECT_EQ(board[2][4], 0);
    EXPECT_EQ(board[3][4], 0);
    EXPECT_EQ(live_effects_of_kind(EFFECT_BURST), 2);   // the skill's burst on the cell, one turned stone
}

TEST(TurnFlow, AnAimingSkillWithNothingToAimAtRunsUntilTimeUpThenWaitsAndPassesWithoutPlacing) {
    // neither side brackets anything: skill 4 deals out seat 1's turn, then has no placement
    const char* const apart[BOARD_SIZE] = {
        "0......1", "........", "........", "........", "........", "........", "........", "........",
    };
    start_match(2);
    draw_board(board, apart);
    seats[0].character = 1;   // skills 2..4; skill 4 costs 10
    seats[0].charge = 10;
    begin_turn();
    run_frame({KEY_C});
    run_frame({KEY_C});
    run_frame({KEY_X});
    ASSERT_EQ(skill_active, 1);
    ASSERT_EQ(menu_index, 4);
    run_frames(658);
    EXPECT_EQ(match_phase, 2);
    run_frame();
    EXPECT_EQ(match_phase, 3);
    run_frame();
    run_frames(59);
    EXPECT_EQ(match_phase, 3);
    run_frame();
    EXPECT_EQ(match_phase, 1);
    EXPECT_EQ(current_seat, 0);   // seat 1 lost its turn
    Board start;
    draw_board(start, apart);
    EXPECT_EQ(memcmp(board, start, sizeof(Board)), 0);
}
