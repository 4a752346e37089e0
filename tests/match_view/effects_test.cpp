// SPDX-License-Identifier: GPL-3.0-or-later
// The effect pool: spawning, movement rules, each kind's timings, the gems'
// delivery and remove_piece.
#include "match_fixture.h"
#include "match/rules/match_model.h"
#include "match/view/effects.h"
#include "menus/save_file.h"
#include "shell/assets.h"
#include "shell/shell_state.h"
#include "platform/sound_log.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

struct EffectPool : ::testing::Test {
    void SetUp() override { reset_game(std::string("effects_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    // One match frame's first pass, with the match clock ticking as the loop ticks it.
    void frame() {
        scene_timer++;
        advance_effects();
    }
    int spawn_plain(int kind, double x = 320, double y = 240) {
        return spawn_effect(x, y, 0, 0, -1, kind, 0, 0, 0, 0);
    }
};

TEST_F(EffectPool, SpawnTakesTheLowestFreeRecord) {
    EXPECT_EQ(spawn_plain(EFFECT_BURST), 0);
    EXPECT_EQ(spawn_plain(EFFECT_BURST), 1);
    effects[0].kind = EFFECT_FREE;
    EXPECT_EQ(spawn_plain(EFFECT_FADE), 0);
    EXPECT_EQ(effects[0].kind, EFFECT_FADE);

    int i = spawn_effect(1.5, 2.5, 0.25, 3.5, 42, EFFECT_GEM, 1, -0.05, 2, -10);
    ASSERT_EQ(i, 2);
    const EffectRecord& e = effects[i];
    EXPECT_EQ(e.x, 1.5);
    EXPECT_EQ(e.y, 2.5);
    EXPECT_EQ(e.angle, 0.25);
    EXPECT_EQ(e.speed, 3.5);
    EXPECT_EQ(e.picture, 42);
    EXPECT_EQ(e.angle_step, 1);
    EXPECT_EQ(e.speed_step, -0.05);
    EXPECT_EQ(e.angle_target, 2);
    EXPECT_EQ(e.speed_target, -10);
    EXPECT_EQ(e.alpha, 255);
}

TEST_F(EffectPool, FullPoolSpawnsNothingAndLandingGemsStillDeliver) {
    for (int i = 0; i < EFFECT_POOL_SIZE; i++) ASSERT_EQ(spawn_plain(EFFECT_SLEEP_MARK, 320, i), i);
    EXPECT_EQ(spawn_plain(EFFECT_BURST), -1);
    EXPECT_EQ(live_effect_count(), EFFECT_POOL_SIZE);
    for (int i = 0; i < EFFECT_POOL_SIZE; i++) ASSERT_EQ(effects[i].kind, EFFECT_SLEEP_MARK);

    // a gem already homing lands on a full pool: its flash has no room, the charge still arrives
    seats[0].charge = 0;
    effects[500] = EffectRecord{65, 115, -1, 0, 0, 0, 0, -10, 255, -1, EFFECT_GEM};
    frame();
    EXPECT_EQ(effects[500].kind, EFFECT_GEM_LANDED);
    EXPECT_EQ(seats[0].charge, 1);
    EXPECT_EQ(live_effect_count(), EFFECT_POOL_SIZE);
}

TEST_F(EffectPool, SpeedApproachesItsTargetWithoutPassingIt) {
    struct Case { double speed, step, target, expected; };
    const Case cases[] = {
        {3, -0.05, -10, 2.95},
        {-9.98, -0.05, -10, -10},   // would pass the target
        {-12, -0.05, -10, -10},     // below the target with a falling step: put on it at once
        {1, 0.5, 2, 1.5},
        {5, 0.5, 2, 2},             // above the target with a rising step
        {5, 0, 2, 5},               // no step, no change
    };
    for (const Case& c : cases) {
        clear_effects();
        int i = spawn_effect(320, 240, 0, c.speed, -1, EFFECT_LEAF, 0, c.step, 0, c.target);
        frame();
        EXPECT_NEAR(effects[i].speed, c.expected, 1e-9) << "speed " << c.speed << " step " << c.step;
        // the move used the speed the frame began with
        EXPECT_NEAR(effects[i].x, 320 + c.speed, 1e-9);
    }
    // the angle follows the same rule
    clear_effects();
    int i = spawn_effect(320, 240, 0.0, 0, -1, EFFECT_SLEEP_MARK, -0.5, 0, -1.2, 0);
    frame();
    EXPECT_NEAR(effects[i].angle, -0.5, 1e-12);
    frame();
    frame();
    EXPECT_NEAR(effects[i].angle, -1.2, 1e-12);
}

// The gem of a placement: out from the board, slowing down, then homing in on its seat's panel.
TEST_F(EffectPool, DamageGemFliesOutTurnsHomesInAndLands) {
    seats[1].hp = 100;
    int i = spawn_effect(304, 224, 0, 3, -1, EFFECT_GEM, 1, -0.05, 1, -10);
    int turned = 0, landed = 0;
    double last_speed = 3;
    for (int f = 1; f <= 400 && !landed; f++) {
        double x_before = effects[i].x;
        frame();
        const EffectRecord& e = effects[i];
        if (e.kind == EFFECT_GEM_LANDED) {
            landed = f;
            break;
        }
        ASSERT_EQ(e.kind, EFFECT_GEM);
        ASSERT_EQ(seats[1].hp, 100) << "frame " << f;
        EXPECT_EQ(e.alpha, 255);
        if (!turned) {
            if (e.speed < 0) {
                turned = f;
                EXPECT_NEAR(e.angle, atan2(e.y - 110, e.x - 580), 1e-12);
            } else {
                EXPECT_EQ(e.angle, 0);   // the damage flag is not an angle step
                EXPECT_GT(e.x, x_before);
            }
        } else {
            EXPECT_NEAR(e.speed, std::max(last_speed - 0.05, -10.0), 1e-9);
            EXPECT_NEAR(e.angle, atan2(e.y - 110, e.x - 580), 1e-12);
        }
        last_speed = e.speed;
    }
    EXPECT_GE(turned, 59);
    EXPECT_LE(turned, 61);
    ASSERT_GT(landed, turned);
    EXPECT_EQ(seats[1].hp, 99);
    EXPECT_GT(effects[i].x, 570);
    EXPECT_LT(effects[i].y, 120);
    int flashes = 0;
    for (const EffectRecord& e : effects) flashes += e.kind == EFFECT_GEM_FLASH;
    EXPECT_EQ(flashes, 1);

    // a landed damage gem drifts on and fades out by 8 a frame
    double x = effects[i].x, y = effects[i].y;
    frame();
    EXPECT_EQ(effects[i].alpha, 247);
    EXPECT_TRUE(effects[i].x != x || effects[i].y != y);
    for (int f = 2; f <= 31; f++) frame();
    EXPECT_EQ(effects[i].kind, EFFECT_GEM_LANDED);
    frame();
    EXPECT_EQ(effects[i].kind, EFFECT_FREE);
    EXPECT_EQ(seats[1].hp, 99);
}

TEST_F(EffectPool, ChargeGemAddsChargeAndStopsOnThePanel) {
    seats[2].charge = 4;
    int i = spawn_effect(65, 355, 0, -1, -1, EFFECT_GEM, 0, -0.05, 2, -10);
    frame();
    ASSERT_EQ(effects[i].kind, EFFECT_GEM_LANDED);
    EXPECT_EQ(seats[2].charge, 5);
    EXPECT_EQ(effects[i].speed, 0);
    double x = effects[i].x, y = effects[i].y;
    frame();
    EXPECT_EQ(effects[i].x, x);
    EXPECT_EQ(effects[i].y, y);
}

std::vector<std::string> sounds_of_this_frame() {
    std::vector<std::string> names;
    for (int i = 0; i < sounds_started_count(); i++) names.push_back(sounds_started_name(i));
    return names;
}

TEST_F(EffectPool, LandingGemsSoundTheirDelivery) {
    ASSERT_TRUE(load_data_set());
    struct Case { int damage, hp; std::vector<std::string> sounds; };
    const Case cases[] = {
        {1, 1, {"die", "damage"}},   // the seat is out now
        {1, 0, {"damage"}},          // already out: no second death
        {1, 40, {"damage"}},
        {0, 40, {"magic"}},
    };
    for (const Case& c : cases) {
        clear_effects();
        seats[3].hp = c.hp;
        spawn_effect(575, 355, 0, -1, -1, EFFECT_GEM, c.damage, -0.05, 3, -10);
        sounds_started_clear();
        frame();
        EXPECT_EQ(sounds_of_this_frame(), c.sounds) << "hp " << c.hp << " damage " << c.damage;
        EXPECT_EQ(seats[3].hp, c.hp - c.damage);
    }
}

TEST_F(EffectPool, GemWithoutASeatIsFreedWhenItTurns) {
    for (int s = 0; s < SEAT_COUNT; s++) seats[s].hp = 100, seats[s].charge = 0;
    int i = spawn_effect(304, 224, 0, 0.5, -1, EFFECT_GEM, 1, -0.25, 4, -10);
    frame();   // 0.25, still outward
    EXPECT_EQ(effects[i].kind, EFFECT_GEM);
    frame();   // 0
    EXPECT_EQ(effects[i].kind, EFFECT_GEM);
    frame();   // below 0: no panel to aim at
    EXPECT_EQ(effects[i].kind, EFFECT_FREE);
    for (int s = 0; s < SEAT_COUNT; s++) {
        EXPECT_EQ(seats[s].hp, 100);
        EXPECT_EQ(seats[s].charge, 0);
    }
}

TEST_F(EffectPool, DamageInStoryModeAddsToTheRunScore) {
    story_mode = 1;
    story_chapter = 3;
    seats[0].hp = 50;
    run_score = 1000;
    spawn_effect(65, 115, 0, -1, -1, EFFECT_GEM, 1, -0.05, 0, -10);
    frame();
    EXPECT_EQ(seats[0].hp, 49);
    EXPECT_EQ(run_score, 1000 + 3 * 3 * 49);
    // a seat 1 hit counts seat 0's hp too
    spawn_effect(575, 115, 0, -1, -1, EFFECT_GEM, 1, -0.05, 1, -10);
    frame();
    EXPECT_EQ(run_score, 1000 + 2 * 3 * 3 * 49);
}

TEST_F(EffectPool, ShakeSwingsBackEveryFifthFrameUntilStill) {
    shake_x = shake_y = 10;
    scene_timer = 0;
    int i = spawn_plain(EFFECT_SHAKE);
    const double swings[] = {-10 / 1.5, 10 / 1.5 / 1.5, -10 / 1.5 / 1.5 / 1.5};
    for (double expected : swings) {
        for (int f = 1; f <= 4; f++) {
            double before = shake_x;
            frame();
            EXPECT_EQ(shake_x, before);
        }
        frame();
        EXPECT_NEAR(shake_x, expected, 1e-9);
        EXPECT_NEAR(shake_y, expected, 1e-9);
    }
    EXPECT_NEAR(shake_x, -2.96, 0.01);
    double previous = shake_x;
    while (effects[i].kind == EFFECT_SHAKE && scene_timer < 1000) {
        if (scene_timer % 5 == 0) previous = shake_x;
        frame();
    }
    EXPECT_EQ(effects[i].kind, EFFECT_FREE);
    EXPECT_EQ(scene_timer % 5, 0);
    EXPECT_EQ(shake_x, 0);
    EXPECT_EQ(shake_y, 0);
    EXPECT_NE(previous, 0);   // freed on the first still frame
    EXPECT_LT(std::abs(previous), 0.1);
}

TEST_F(EffectPool, FadingKindsLiveTheirFrames) {
    struct Case { int kind; int frames_alive; };
    const Case cases[] = {
        {EFFECT_BURST, 31}, {EFFECT_FADE, 31}, {EFFECT_BLAST, 31}, {EFFECT_GEM_LANDED, 31},
        {EFFECT_GEM_FLASH, 31}, {EFFECT_LEAF, 63}, {EFFECT_WIND_LEAF, 63}, {EFFECT_SLEEP_MARK, 127},
    };
    for (const Case& c : cases) {
        clear_effects();
        int i = spawn_plain(c.kind);
        for (int f = 1; f <= c.frames_alive; f++) frame();
        EXPECT_EQ(effects[i].kind, c.kind) << "kind " << c.kind;
        frame();
        EXPECT_EQ(effects[i].kind, EFFECT_FREE) << "kind " << c.kind;
    }
}

TEST_F(EffectPool, NamePlateFadesInHoldsAndFadesOutByAgeOrTalk) {
    talk_step = 30;
    int i = spawn_plain(EFFECT_NAME_PLATE, 360, 290);
    effects[i].alpha = 0;
    for (int f = 1; f <= 31; f++) frame();
    EXPECT_EQ(effects[i].alpha, 248);
    frame();   // 32nd frame: fully opaque
    EXPECT_EQ(effects[i].alpha, 256);
    for (int f = 33; f <= 301; f++) frame();
    EXPECT_EQ(effects[i].alpha, 256);
    frame();   // 302nd frame: its age before the count was 301
    EXPECT_EQ(effects[i].alpha, 240);
    frame();
    EXPECT_EQ(effects[i].alpha, 232);

    // the end of the talk dismisses it early
    clear_effects();
    i = spawn_plain(EFFECT_NAME_PLATE, 360, 290);
    effects[i].alpha = 0;
    for (int f = 1; f <= 40; f++) frame();
    talk_step = 71;
    frame();
    EXPECT_EQ(effects[i].alpha, 240);
    for (int f = 0; f < 40; f++) frame();
    EXPECT_EQ(effects[i].kind, EFFECT_FREE);
}

TEST_F(EffectPool, SkillCutInDriftsDownThenLeavesFading) {
    int i = spawn_effect(220, 240, M_PI / 2, 1, -1, EFFECT_SKILL_CUT_IN, 0, 0, 0, 0);
    effects[i].alpha = 0;
    for (int f = 1; f <= 119; f++) {
        frame();
        ASSERT_LE(effects[i].y, 300) << "frame " << f;
    }
    EXPECT_NEAR(effects[i].y, 240 + 119 * 0.5, 1e-6);
    EXPECT_EQ(effects[i].alpha, 256);
    frame();
    EXPECT_GT(effects[i].y, 300);
    EXPECT_EQ(effects[i].alpha, 240);
    double y = effects[i].y;
    frame();
    EXPECT_NEAR(effects[i].y, y + 1, 1e-6);
    EXPECT_EQ(effects[i].alpha, 232);
}

TEST_F(EffectPool, SkipMarkLatchesItsDismissal) {
    skip_next = 1;
    int i = spawn_plain(EFFECT_SKIP_MARK, 60, 370);
    effects[i].alpha = 0;
    for (int f = 0; f < 40; f++) frame();
    EXPECT_EQ(effects[i].alpha, 256);
    skip_next = 0;
    frame();
    EXPECT_EQ(effects[i].alpha, 240);
    EXPECT_EQ(effects[i].speed_target, 1);
    skip_next = 1;   // a new skip later does not bring it back
    frame();
    EXPECT_EQ(effects[i].alpha, 232);
}

TEST_F(EffectPool, FallingStarIsFreedBelowTheScreen) {
    int i = spawn_effect(400, 0, 3 * M_PI / 4, 20, -1, EFFECT_FALLING_STAR, 0, 0, 0, 0);
    int frames = 0;
    while (effects[i].kind == EFFECT_FALLING_STAR && frames < 100) {
        frame();
        frames++;
    }
    // 20 * sin(135 degrees) a frame: past y 640 on the 46th frame
    EXPECT_EQ(frames, 46);
}

TEST_F(EffectPool, RemovePieceLeavesAFadingCopyAndABurst) {
    const Pictures loaded = pic;
    for (int c = 0; c < 8; c++) {
        pic.stone[c] = 100 + c;
        pic.block[c] = 200 + c;
        pic.bomb[c] = 300 + c;
    }
    seats[1].colour = 3;
    seats[2].colour = 5;
    struct Case { int value, piece, burst; };
    const Case cases[] = {
        {NEUTRAL_STONE, 100, 300},
        {1, 103, 303},   // seat 1's stone
        {6, 205, 305},   // seat 2's block
    };
    for (const Case& c : cases) {
        clear_effects();
        board[2][5] = c.value;
        cursor_col = 2;
        cursor_row = 5;
        remove_piece();
        EXPECT_EQ(board[2][5], EMPTY_CELL);
        ASSERT_EQ(live_effect_count(), 2);
        EXPECT_EQ(effects[0].kind, EFFECT_FADE);
        EXPECT_EQ(effects[0].picture, c.piece);
        EXPECT_EQ(effects[1].kind, EFFECT_BURST);
        EXPECT_EQ(effects[1].picture, c.burst);
        EXPECT_EQ(effects[0].x, 208 + 64);
        EXPECT_EQ(effects[1].y, 128 + 160);
    }
    clear_effects();
    remove_piece();   // the cell is empty now
    EXPECT_EQ(live_effect_count(), 0);
    pic = loaded;
}

}  // namespace
