// SPDX-License-Identifier: GPL-3.0-or-later
// place_stone: the board, the gems and bursts it sends in their order, the
// random draws behind them and the story score.
#include "match/rules/placement.h"
#include "match/view/effects.h"
#include "match_fixture.h"
#include "menus/save_file.h"
#include "platform/platform.h"
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// What a spawned effect says about itself, in the terms of a placement.
struct Sent {
    int kind;
    int picture;
    int target;   // gems: the seat
    int damage;   // gems: 1 damage, 0 charge
    int x, y;
    bool operator==(const Sent&) const = default;
};

std::vector<Sent> sent_effects() {
    std::vector<Sent> sent;
    for (const EffectRecord& e : effects)
        if (e.kind != EFFECT_FREE) {
            bool gem = e.kind == EFFECT_GEM;
            sent.push_back({e.kind, e.picture, gem ? (int)e.angle_target : -1, gem ? (int)e.angle_step : -1, (int)e.x,
                            (int)e.y});
        }
    return sent;
}

Sent gem(int target, int colour, bool damage, int col, int row) {
    return {EFFECT_GEM, ITEM_HANDLE + colour, target, damage ? 1 : 0, 208 + 32 * col, 128 + 32 * row};
}

Sent burst(int colour, int col, int row) {
    return {EFFECT_BURST, BOMB_HANDLE + colour, -1, -1, 208 + 32 * col, 128 + 32 * row};
}

void place_for(int owner, int col, int row) {
    stone_owner = owner;
    turn_seat = owner;
    current_seat = owner;
    cursor_col = col;
    cursor_row = row;
    place_stone();
}

}  // namespace

TEST(Placement, EachTurnedStoneSendsChargeThenDamageThenBurstsFarEndFirst) {
    start_match(2);
    const char* const rows[BOARD_SIZE] = {
        ".110....", "........", "........", "........", "........", "........", "........", "........",
    };
    draw_board(board, rows);
    place_for(0, 0, 0);
    EXPECT_EQ(board[0][0], 0);
    EXPECT_EQ(board[1][0], 0);
    EXPECT_EQ(board[2][0], 0);
    std::vector<Sent> expected = {
        gem(0, 1, false, 2, 0), gem(1, 2, true, 2, 0), burst(2, 2, 0),
        gem(0, 1, false, 1, 0), gem(1, 2, true, 1, 0), burst(2, 1, 0),
    };
    EXPECT_EQ(sent_effects(), expected);
    for (const EffectRecord& e : effects)
        if (e.kind == EFFECT_GEM) {
            EXPECT_DOUBLE_EQ(e.speed_step, -0.05);
            EXPECT_DOUBLE_EQ(e.speed_target, -10);
        }
}

TEST(Placement, GemsDrawTheirSpeedBeforeTheirAngle) {
    start_match(2);
    const char* const rows[BOARD_SIZE] = {
        ".10.....", "........", "........", "........", "........", "........", "........", "........",
    };
    draw_board(board, rows);
    seed_random(1234);
    std::vector<int> draws;
    for (int i = 0; i < 2; i++) {
        draws.push_back(get_random(20));
        draws.push_back(get_random(360));
    }
    seed_random(1234);
    place_for(0, 0, 0);
    ASSERT_EQ(live_effects_of_kind(EFFECT_GEM), 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_DOUBLE_EQ(effects[i].speed, draws[2 * i] / 10.0 + 2.0);
        EXPECT_DOUBLE_EQ(effects[i].angle, draws[2 * i + 1] / 180.0 * M_PI);
    }
}

TEST(Placement, AlliesOfBothSidesGetTheirGems) {
    // seats 0 and 2 are one side (colour 1), seats 1 and 3 the other (colour 2)
    start_match(4);
    seats[2].colour = 1;
    seats[3].colour = 2;
    seats[0].ally_a = 2;
    seats[2].ally_a = 0;
    seats[1].ally_a = 3;
    const char* const rows[BOARD_SIZE] = {
        ".10.....", "........", "........", "........", "........", "........", "........", "........",
    };
    draw_board(board, rows);
    place_for(0, 0, 0);
    std::vector<Sent> expected = {
        gem(0, 1, false, 1, 0), gem(1, 2, true, 1, 0), gem(2, 1, false, 1, 0), gem(3, 2, true, 1, 0),
        burst(2, 1, 0),
    };
    EXPECT_EQ(sent_effects(), expected);
}

TEST(Placement, TheNeutralStoneSendsOneChargeGemAndABurstOfCellZero) {
    start_match(2);
    seats[1].ally_a = 1;   // allies of a loser never matter for a neutral stone
    const char* const rows[BOARD_SIZE] = {
        ".na.....", "........", "........", "........", "........", "........", "........", "........",
    };
    draw_board(board, rows);
    place_for(0, 0, 0);
    EXPECT_EQ(board[1][0], 0);
    EXPECT_EQ(board[2][0], 4);
    std::vector<Sent> expected = {gem(0, 1, false, 1, 0), burst(0, 1, 0)};
    EXPECT_EQ(sent_effects(), expected);
}

TEST(Placement, ASkillPlacementOverwritesTheCellAndShowsABurstEvenWhenNothingTurns) {
    start_match(2);
    const char* const rows[BOARD_SIZE] = {
        "1.......", "........", "........", "........", "........", "........", "........", "........",
    };
    draw_board(board, rows);
    skill_active = 1;
    place_for(0, 0, 0);
    EXPECT_EQ(board[0][0], 0);
    std::vector<Sent> expected = {burst(1, 0, 0)};   // the placer's colour; no gems for the piece replaced
    EXPECT_EQ(sent_effects(), expected);
}

TEST(Placement, ASideMemberPlacesItsOwnersIndexAndTheTurnIsRestored) {
    start_match(3);
    seats[2].colour = 1;   // seat 2 acts for side owner 0
    const char* const rows[BOARD_SIZE] = {
        ".10.....", "........", "........", "........", "........", "........", "........", "........",
    };
    draw_board(board, rows);
    stone_owner = 0;
    turn_seat = current_seat = 2;
    cursor_col = cursor_row = 0;
    place_stone();
    EXPECT_EQ(board[0][0], 0);
    EXPECT_EQ(board[1][0], 0);
    EXPECT_EQ(current_seat, 2);
}

TEST(Placement, StoryScoreGrowsBySeatZerosChargeTimesChapterSquaredPerStoneAndTurn) {
    struct Case {
        int owner, charge, chapter, story, expected;
    };
    const Case cases[] = {
        {0, 3, 2, 1, 3 * 3 * 4},   // placed stone plus two turned
        {0, 0, 2, 1, 0},           // no charge, nothing earned
        {1, 3, 2, 1, 0},           // only seat 0 earns
        {0, 3, 2, 0, 0},           // free battle earns nothing
    };
    for (const Case& c : cases) {
        start_match(2);
        const char* const rows[BOARD_SIZE] = {
            ".xxo....", "........", "........", "........", "........", "........", "........", "........",
        };
        draw_board(board, rows);
        // the line belongs to the other side, closed by the placer's own stone
        board[1][0] = board[2][0] = 1 - c.owner;
        board[3][0] = c.owner;
        story_mode = c.story;
        story_chapter = c.chapter;
        seats[0].charge = c.charge;
        run_score = 5;
        place_for(c.owner, 0, 0);
        EXPECT_EQ(run_score, 5 + c.expected) << "owner " << c.owner << " charge " << c.charge;
    }
}
