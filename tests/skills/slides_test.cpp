// SPDX-License-Identifier: GPL-3.0-or-later
// The slide step and the five sliding skills: eight steps 10 frames apart
// bring every piece against the side, the pieces behind a gap together.
#include "match/rules/skills_board.h"
#include "match/view/effects.h"
#include "platform/platform.h"
#include "shell/shell_state.h"
#include "skill_fixture.h"
#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace {

const char* const SCATTERED[BOARD_SIZE] = {
    "0.......", "..1.....", "......a.", ".n..0...", "........", "...b1..0", "........", "1.....2.",
};

struct SlideCase {
    int side;
    const char* one_step[BOARD_SIZE];
    const char* against_the_side[BOARD_SIZE];
};

const SlideCase SLIDES[] = {
    {SLIDE_UP,
     {"0.1.....", "......a.", ".n..0...", "........", "...b1..0", "........", "1.....2.", "........"},
     {"0n1b0.a0", "1...1.2.", "........", "........", "........", "........", "........", "........"}},
    {SLIDE_DOWN,
     {"........", "0.......", "..1.....", "......a.", ".n..0...", "........", "...b1..0", "1.....2."},
     {"........", "........", "........", "........", "........", "........", "0...0.a.", "1n1b1.20"}},
    {SLIDE_LEFT,
     {"0.......", ".1......", ".....a..", "n..0....", "........", "..b1..0.", "........", "1....2.."},
     {"0.......", "1.......", "a.......", "n0......", "........", "b10.....", "........", "12......"}},
    {SLIDE_RIGHT,
     {".0......", "...1....", ".......a", "..n..0..", "........", "....b1.0", "........", ".1.....2"},
     {".......0", ".......1", ".......a", "......n0", "........", ".....b10", "........", "......12"}},
};

}  // namespace

TEST(Slides, OneStepMovesEveryPieceWithRoomOneCellAndSevenBringAllAgainstTheSide) {
    for (const SlideCase& c : SLIDES) {
        SCOPED_TRACE(c.side);
        Board cells;
        draw_board(cells, SCATTERED);
        slide_step(cells, c.side);
        EXPECT_EQ(board_rows(cells), rows_of(c.one_step));
        for (int step = 2; step <= 7; step++) slide_step(cells, c.side);
        EXPECT_EQ(board_rows(cells), rows_of(c.against_the_side));
        slide_step(cells, c.side);   // the eighth step finds nothing to move
        EXPECT_EQ(board_rows(cells), rows_of(c.against_the_side));
    }
}

TEST(Slides, APieceBehindAGapMovesWithTheOnesBeforeIt) {
    const char* const train[BOARD_SIZE] = {
        "........", "........", "........", ".0110a..", "........", "........", "........", "........",
    };
    const char* const moved[BOARD_SIZE] = {
        "........", "........", "........", "0110a...", "........", "........", "........", "........",
    };
    Board cells;
    draw_board(cells, train);
    slide_step(cells, SLIDE_LEFT);
    EXPECT_EQ(board_rows(cells), rows_of(moved));
}

TEST(Slides, TheSlidingSkillsStepEveryTenFramesAndEndAt140) {
    struct Case {
        int skill, side;
        const char* start_sound;
    };
    const Case cases[] = {{14, SLIDE_UP, "up"}, {15, SLIDE_DOWN, "water"}, {16, SLIDE_LEFT, "ground"},
                          {17, SLIDE_RIGHT, "wind"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        start_match(2);
        draw_board(board, SCATTERED);
        use_skill(c.skill);
        auto trace = run_to_hand_over();
        const SlideCase& slide = SLIDES[c.side == SLIDE_UP ? 0 : c.side == SLIDE_DOWN ? 1 : c.side == SLIDE_LEFT ? 2 : 3];
        EXPECT_EQ(board_rows(board), rows_of(slide.against_the_side));
        EXPECT_EQ(sound_timers(trace, c.start_sound), std::vector<int>{60});
        EXPECT_EQ(sound_timers(trace, "set"), (std::vector<int>{70, 80, 90, 100, 110, 120, 130, 140}));
        EXPECT_EQ(end_timer(trace), 140);
        EXPECT_EQ(match_phase, 1);
        EXPECT_EQ(current_seat, 1);
    }
}

TEST(Slides, FireAndRiverRiseAndFallWhileTheGroundShakesAndTheWindBlowsLeaves) {
    start_match(2);
    use_skill(14);
    run_until_timer(60);
    EXPECT_EQ(live_effects_of_kind(EFFECT_FIRE), 1);

    start_match(2);
    use_skill(15);
    run_until_timer(60);
    EXPECT_EQ(live_effects_of_kind(EFFECT_RIVER), 1);

    start_match(2);
    use_skill(16);
    run_until_timer(69);
    EXPECT_EQ(live_effects_of_kind(EFFECT_SHAKE), 0);
    run_frame();
    // set to 5 by the step, then swung back by the shake in the same frame's effect pass
    EXPECT_NEAR(shake_x, -5 / 1.5, 1e-9);
    EXPECT_NEAR(shake_y, -5 / 1.5, 1e-9);
    EXPECT_EQ(live_effects_of_kind(EFFECT_SHAKE), 1);

    // the wind leaves come every frame after the start, the ones of the first frames already faded
    start_match(2);
    use_skill(17);
    run_until_timer(60);
    EXPECT_EQ(live_effects_of_kind(EFFECT_WIND_LEAF), 0);
    run_until_timer(70);
    EXPECT_EQ(live_effects_of_kind(EFFECT_WIND_LEAF), 10);
}

TEST(Slides, TheHouseSpiritSlidesTowardItsDrawnSideAndIsDismissedAt140) {
    std::set<int> sides_seen;
    for (int seed = 1; seed <= 8; seed++) {
        SCOPED_TRACE(seed);
        start_match(2);
        draw_board(board, SCATTERED);
        seed_random(seed);
        use_skill(10);
        run_until_timer(60);
        int side = skill_work_a;
        sides_seen.insert(side);
        ASSERT_GE(side, 0);
        ASSERT_LE(side, 3);
        int spirit = skill_work_b;
        ASSERT_EQ(effects[spirit].kind, EFFECT_SPIRIT);
        EXPECT_NEAR(effects[spirit].angle, side * M_PI / 2, 1e-9);
        auto trace = run_to_hand_over();
        Board expected;
        draw_board(expected, SCATTERED);
        for (int step = 0; step < 8; step++) slide_step(expected, side);
        EXPECT_EQ(board_rows(board), board_rows(expected));
        EXPECT_EQ(end_timer(trace), 140);
        EXPECT_EQ(sound_timers(trace, "set").size(), 8u);
        EXPECT_EQ(effects[spirit].speed, 1);   // fading out
    }
    EXPECT_EQ(sides_seen.size(), 4u) << "the seeds should send the spirit every way";
}
