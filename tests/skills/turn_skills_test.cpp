// SPDX-License-Identifier: GPL-3.0-or-later
// Skills that act on turns and charge: the rest, the lost turn of skills 4
// and 5, the extra moves of skill 12, and a hurried clock while aiming.
#include "match/view/effects.h"
#include "platform/platform.h"
#include "shell/input.h"
#include "shell/shell_state.h"
#include "skill_fixture.h"
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Timers = std::vector<int>;

const char* const STANDARD_START[BOARD_SIZE] = {
    "........", "........", "........", "...01...", "...10...", "........", "........", "........",
};

}  // namespace

TEST(TurnSkills, RestSendsFourChargeGemsAndThreeSleepMarksFromTheSeatsPanel) {
    start_match(2);
    draw_board(board, STANDARD_START);
    use_skill(3);
    run_until_timer(60);
    Timers gems, marks, sleep_sounds;
    int end = -1;
    for (int f = 0; f < 700 && match_phase == 2; f++) {
        int gems_before = live_effects_of_kind(EFFECT_GEM), marks_before = live_effects_of_kind(EFFECT_SLEEP_MARK);
        FrameRecord frame = run_frame();
        if (live_effects_of_kind(EFFECT_GEM) > gems_before) gems.push_back(frame.timer);
        if (live_effects_of_kind(EFFECT_SLEEP_MARK) > marks_before) marks.push_back(frame.timer);
        if (std::count(frame.sounds.begin(), frame.sounds.end(), "sleep")) sleep_sounds.push_back(frame.timer);
        if (frame.phase == 3) end = frame.timer;
    }
    EXPECT_EQ(gems, (Timers{80, 100, 120, 140}));
    EXPECT_EQ(marks, (Timers{90, 120, 150}));
    EXPECT_EQ(sleep_sounds, marks);
    EXPECT_EQ(end, 151);
    for (const EffectRecord& e : effects)
        if (e.kind == EFFECT_GEM) {
            EXPECT_EQ(e.angle_target, 0);   // to the resting seat
            EXPECT_EQ(e.angle_step, 0);     // a charge gem
            EXPECT_EQ(e.picture, ITEM_HANDLE + seats[0].colour);
        }
    for (int f = 0; f < 400; f++) advance_effects();
    EXPECT_EQ(seats[0].charge, 4);
}

TEST(TurnSkills, SkillsFourAndFiveTakeTheNextLiveSeatsTurnThenPlaceAsUsual) {
    struct Case {
        int skill;
        const char* sound;
        int seat_count, dead_seat, skipped, next;
    };
    const Case cases[] = {
        {4, "nekopan", 2, -1, 1, 0},   // two seats: the turn comes straight back
        {5, "sleep", 4, -1, 1, 2},
        {4, "nekopan", 3, 1, 2, 0},    // seat 1 is out: seat 2 loses its turn
        {5, "sleep", 4, 1, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "skill " << c.skill << ", " << c.seat_count << " seats");
        start_match(c.seat_count);
        if (c.dead_seat >= 0) seats[c.dead_seat].hp = 0;
        draw_board(board, STANDARD_START);
        use_skill(c.skill);
        EXPECT_EQ(run_until_timer(60).sounds, std::vector<std::string>{c.sound});
        EXPECT_EQ(skip_next, 1);
        if (c.dead_seat >= 0) EXPECT_EQ(seats[c.dead_seat].can_move, 0);
        ASSERT_EQ(live_effects_of_kind(EFFECT_SKIP_MARK), 1);
        for (const EffectRecord& e : effects)
            if (e.kind == EFFECT_SKIP_MARK) {
                EXPECT_EQ(e.x, PANEL_POINT[c.skipped][0]);
                EXPECT_EQ(e.y, PANEL_POINT[c.skipped][1]);
                EXPECT_EQ(e.picture, SKIP_HANDLE);
            }
        // the placement: the cursor from (3, 3) to (5, 3), which brackets (4, 3)
        run_frame({KEY_RIGHT});
        run_frame({KEY_RIGHT});
        run_frame({KEY_Z});
        EXPECT_EQ(match_phase, 3);
        run_to_hand_over();
        EXPECT_EQ(board[5][3], 0);
        EXPECT_EQ(board[4][3], 0);
        EXPECT_EQ(current_seat, c.next);
        EXPECT_EQ(skip_next, 0);
    }
}

TEST(TurnSkills, CtrlWhileAimingEndsTheTurnOnceWithoutStartingTheSkillAgain) {
    struct Case {
        int skill;
        const char* sound;
    };
    for (const Case& c : {Case{4, "nekopan"}, Case{5, "sleep"}}) {
        SCOPED_TRACE(c.skill);
        start_match(2);
        draw_board(board, STANDARD_START);
        use_skill(c.skill);
        std::vector<FrameRecord> turn;
        for (int f = 0; f < 100 && !(skill_active == 1 && scene_timer == 69); f++) turn.push_back(run_frame());
        turn.push_back(run_frame({KEY_LCTRL}));
        EXPECT_EQ(scene_timer, 1);
        EXPECT_EQ(turn_clock, CLOCK_LIMIT);
        int frames_after_ctrl = 0;
        while (match_phase == 2 && frames_after_ctrl < 700) {
            turn.push_back(run_frame());
            frames_after_ctrl++;
        }
        EXPECT_EQ(frames_after_ctrl, 59);
        EXPECT_EQ(live_effects_of_kind(EFFECT_SKIP_MARK), 1);
        auto rest = run_to_hand_over();
        turn.insert(turn.end(), rest.begin(), rest.end());
        int starts = 0;
        for (const FrameRecord& f : turn) starts += (int)std::count(f.sounds.begin(), f.sounds.end(), c.sound);
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(current_seat, 0);   // seat 1 lost its turn once
        EXPECT_NE(board_rows(board), rows_of(STANDARD_START)) << "time-up places on a marked cell";
    }
}

TEST(TurnSkills, SkillTwelveGivesTheSkillTurnAndTheNextThreeTurnsOfTheSeatAnExtraTurn) {
    // a crowded middle and a block of each side in every corner keep the match going
    const char* const both_stay[BOARD_SIZE] = {
        "b......a", "........", "..1010..", "..0101..", "..1010..", "..0101..", "........", "a......b",
    };
    start_match(2);
    draw_board(board, both_stay);
    seed_random(1);
    use_skill(12);
    auto trace = run_to_hand_over();
    EXPECT_EQ(end_timer(trace), 120);
    EXPECT_EQ(seats[0].double_move_count, 2);
    std::vector<int> turns = {0};   // the skill turn
    for (int turn = 0; turn < 13 && match_phase == 1; turn++) {
        run_frame();
        turns.push_back(turn_seat);
        run_frame({KEY_LCTRL});   // hurry: the turn ends at time-up with a random placement
        run_to_hand_over();
    }
    EXPECT_EQ(turns, (std::vector<int>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1}));
    EXPECT_EQ(seats[0].double_move_count, 0);
}
