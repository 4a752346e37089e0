// SPDX-License-Identifier: GPL-3.0-or-later
// The skill decision of frame 30 and the skill choice of frame 60, on fixed
// draws: what is decided, and which draws are made in which order.
#include "fixed_draws.h"
#include "match/rules/computer.h"
#include "match_rules/match_fixture.h"
#include "shell/shell_state.h"
#include <gtest/gtest.h>

namespace {

using Draws = std::vector<int>;

// Seat 1 is the acting computer seat, side owner of its own colour.
void act_as_seat_1(int seat_count, int character, int charge) {
    start_match(seat_count);
    human_count = 1;
    cpu_count = seat_count - 1;
    for (int s = 1; s < seat_count; s++) seats[s].is_cpu = 1;
    current_seat = turn_seat = stone_owner = 1;
    seats[1].character = character;
    seats[1].charge = charge;
    menu_index = SKILL_COUNT;
    cpu_use_skill = 0;
}

}  // namespace

TEST(ComputerDecision, HealthLevelChargeCornerAndWealthDecideInThatOrder) {
    struct Case {
        const char* name;
        int character, charge, hp, level;
        Cell corner;   // a corner that can be played; {-1, -1} for none
        Draws draws;
        int use;
        Draws maxima;
    };
    constexpr Cell NONE = {-1, -1};
    const Case cases[] = {
        {"a draw below hp with charge above the threshold", 0, 5, 100, 0, NONE, {99}, 1, {100}},
        {"a draw equal to hp", 0, 5, 50, 4, NONE, {50}, 0, {300}},
        {"charge at the threshold", 0, 4, 100, 2, NONE, {0}, 0, {200}},
        {"character 1's threshold is 2", 1, 3, 100, 2, NONE, {0}, 1, {200}},
        {"character 1 at its threshold", 1, 2, 100, 2, NONE, {0}, 0, {200}},
        {"character 5's threshold is 14", 5, 14, 100, 2, NONE, {0, 0}, 0, {200, 3}},
        {"character 5 above it", 5, 15, 100, 2, NONE, {0, 0}, 1, {200, 3}},
        // each of the four corners keeps the stone; the cell beside one does not
        {"the corner (0, 0) keeps the stone", 0, 25, 100, 1, {0, 0}, {0}, 0, {150}},
        {"the corner (0, 7) keeps the stone", 0, 25, 100, 1, {0, 7}, {0}, 0, {150}},
        {"the corner (7, 0) keeps the stone", 0, 25, 100, 1, {7, 0}, {0}, 0, {150}},
        {"the corner (7, 7) keeps the stone", 0, 25, 100, 1, {7, 7}, {0}, 0, {150}},
        {"the cell (7, 6) beside a corner is no corner", 0, 25, 100, 1, {7, 6}, {0}, 1, {150}},
        {"30 charge uses a skill whatever the draw", 0, 30, 100, 1, NONE, {300}, 1, {150}},
        {"30 charge beats the corner rule", 0, 30, 100, 1, {7, 0}, {0}, 1, {150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        act_as_seat_1(2, c.character, c.charge);
        seats[1].hp = c.hp;
        cpu_level = c.level;
        if (c.corner.col >= 0) move_marks[c.corner.col][c.corner.row] = 1;
        queue_draws(c.draws);
        decide_skill_use(fixed_draw);
        EXPECT_EQ(cpu_use_skill, c.use);
        EXPECT_EQ(draw_maxima, c.maxima);
    }
}

TEST(ComputerDecision, TheChapterSixOpponentSavesForTheResetUntilItHasBeenUsed) {
    struct Case {
        int mode, chapter, reset_used, charge, use;
    };
    const Case cases[] = {
        {1, 6, 0, 24, 0},
        {1, 6, 0, 25, 1},   // enough for skill 29 soon
        {1, 6, 1, 24, 1},   // the reset has been used once this run
        {1, 5, 0, 24, 1},
        {0, 6, 0, 24, 1},   // free battles know no chapters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " chapter " << c.chapter << " reset "
                                        << c.reset_used << " charge " << c.charge);
        act_as_seat_1(2, 6, c.charge);
        story_mode = c.mode;
        story_chapter = c.chapter;
        reset_skill_used = c.reset_used;
        queue_draws({0});
        decide_skill_use(fixed_draw);
        EXPECT_EQ(cpu_use_skill, c.use);
    }
}

TEST(ComputerDecision, CharacterFourDrawsASlideTowardTheEdgesItHolds) {
    struct Case {
        const char* name;
        Cell own;              // seat 1's pieces on an edge; {-1, -1} for none
        Cell also;
        Draws draws;           // after the first draw against hp
        int use, slide;
        int slide_draws;
    };
    const Case cases[] = {
        {"top row: up 17, then down 16", {3, 0}, {-1, -1}, {1, 0}, 1, 16, 2},
        {"the first success stays when the second fails", {3, 7}, {-1, -1}, {0, 1}, 1, 17, 2},
        {"a round without success is drawn again", {3, 0}, {-1, -1}, {1, 1, 1, 0}, 1, 16, 4},
        {"a side column: left 14, then right 15", {0, 3}, {-1, -1}, {0, 1}, 1, 14, 2},
        {"right stops the round at once", {7, 3}, {-1, -1}, {1, 0}, 1, 15, 2},
        {"both edges: the later success replaces the earlier", {3, 0}, {7, 3}, {0, 1, 1, 0}, 1, 15, 4},
        {"both edges, right failing", {3, 0}, {7, 3}, {0, 0, 0, 1}, 1, 14, 4},
        {"no own piece on an edge: no skill, no slide drawn", {-1, -1}, {-1, -1}, {}, 0, SKILL_COUNT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        act_as_seat_1(2, 4, 10);
        board[3][3] = 1;
        board[4][4] = 0;   // the other side on the edge rows counts for nothing
        board[0][0] = 0;
        if (c.own.col >= 0) board[c.own.col][c.own.row] = 1 + BLOCK_OFFSET;
        if (c.also.col >= 0) board[c.also.col][c.also.row] = 1;
        Draws draws = {0};
        draws.insert(draws.end(), c.draws.begin(), c.draws.end());
        queue_draws(draws);
        decide_skill_use(fixed_draw);
        EXPECT_EQ(cpu_use_skill, c.use);
        EXPECT_EQ(menu_index, c.slide);
        EXPECT_TRUE(all_draws_used());
        EXPECT_EQ(draw_maxima.size(), 1u + c.slide_draws);
    }
}

TEST(ComputerDecision, CharacterFiveDrawsAColourThatAnotherSeatInPlayHas) {
    struct Case {
        const char* name;
        int seat_count;
        int colours[SEAT_COUNT];   // seat 1 acts
        int charge;
        Draws draws;               // after the first draw against hp
        int use, skill;
    };
    const Case cases[] = {
        // colour 1 is the seat's own: skill 23 is never drawn for
        {"4, 7 and 3 drawn for in order; 3 stops the round", 4, {4, 1, 7, 3}, 15, {1, 1, 0}, 1, 24},
        {"the first colour", 4, {4, 1, 7, 3}, 15, {0, 1, 1}, 1, 21},
        {"a later success replaces an earlier one", 4, {4, 1, 7, 3}, 15, {0, 0, 1}, 1, 22},
        {"rounds repeat until one succeeds", 4, {4, 1, 7, 3}, 15, {1, 1, 1, 1, 0, 1}, 1, 22},
        {"a seat of colour 1 makes 23 possible", 2, {1, 4, 0, 0}, 15, {0}, 1, 23},
        // seat 3 has colour 3 but is not in play
        {"nobody else has an exchange colour", 3, {2, 4, 5, 3}, 15, {}, 0, SKILL_COUNT},
        {"rich with nobody to exchange with: no skill this turn", 3, {2, 4, 5, 3}, 30, {}, 0, SKILL_COUNT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        act_as_seat_1(c.seat_count, 5, c.charge);
        for (int s = 0; s < SEAT_COUNT; s++) seats[s].colour = c.colours[s];
        Draws draws = {0};
        draws.insert(draws.end(), c.draws.begin(), c.draws.end());
        queue_draws(draws);
        decide_skill_use(fixed_draw);
        EXPECT_EQ(cpu_use_skill, c.use);
        EXPECT_EQ(menu_index, c.skill);
        EXPECT_TRUE(all_draws_used());
        for (size_t i = 1; i < draw_maxima.size(); i++) EXPECT_EQ(draw_maxima[i], 3);
    }
}

TEST(ComputerChoice, EachCharacterChoosesByChargeLaterLinesOverriding) {
    struct Case {
        int character, charge, decided;   // decided: menu_index left by frame 30
        Draws draws;
        int skill;
    };
    const Case cases[] = {
        {0, 5, 30, {}, 0},        {0, 10, 30, {}, 1},
        {1, 3, 30, {}, 3},        {1, 5, 30, {0}, 2},       {1, 5, 30, {1}, 3},       {1, 10, 30, {0}, 4},
        {2, 5, 30, {0}, 5},       {2, 5, 30, {1}, 6},       {2, 10, 30, {0}, 7},      {2, 20, 30, {1}, 8},
        {3, 5, 30, {}, 10},       {3, 10, 30, {0}, 9},      {3, 10, 30, {1}, 10},     {3, 15, 30, {0}, 11},
        {3, 20, 30, {1}, 12},     {3, 30, 30, {0}, 13},
        {4, 5, 16, {}, 16},       {4, 10, 15, {}, 19},      {4, 20, 17, {}, 18},      {4, 30, 14, {}, 20},
        {5, 15, 22, {}, 22},      {5, 40, 24, {}, 24},
        {6, 5, 30, {}, 25},       {6, 10, 30, {0}, 26},     {6, 15, 30, {0}, 27},     {6, 30, 30, {1}, 29},
        // the draw for 27 with 10 to 14 charge: the exchange is out of reach, removal instead
        {6, 10, 30, {1}, 26},     {6, 14, 30, {1}, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << c.character << " charge " << c.charge);
        act_as_seat_1(2, c.character, c.charge);
        menu_index = c.decided;
        queue_draws(c.draws);
        choose_skill(fixed_draw);
        EXPECT_EQ(menu_index, c.skill);
        EXPECT_TRUE(all_draws_used());
        for (int max : draw_maxima) EXPECT_EQ(max, 1);
    }
}

// Every character thinks of a skill only with more charge than its threshold:
// at the threshold it places a stone, one above it the skill it then chooses
// is one it can pay for (the computer pays without a check).
TEST(ComputerDecision, EachCharacterThinksOfASkillOnlyAboveItsThreshold) {
    constexpr int THRESHOLD[7] = {4, 2, 4, 4, 4, 14, 4};
    for (int character = 0; character < 7; character++)
        for (int charge : {THRESHOLD[character], THRESHOLD[character] + 1}) {
            SCOPED_TRACE(testing::Message() << "character " << character << " charge " << charge);
            act_as_seat_1(4, character, charge);
            board[3][0] = 1;        // an own piece on an edge, for the slides
            seats[0].colour = 4;    // another seat's colour, for the exchanges
            queue_draws(Draws(8, 0));
            decide_skill_use(fixed_draw);
            int expected = charge > THRESHOLD[character];
            EXPECT_EQ(cpu_use_skill, expected);
            if (!expected) continue;
            queue_draws(Draws(4, 0));
            choose_skill(fixed_draw);
            ASSERT_GE(menu_index, 0);
            ASSERT_LT(menu_index, SKILL_COUNT);
            EXPECT_LE(skill_cost[menu_index], charge) << "skill " << menu_index;
        }
}

// Whatever the draws, a seat that decided for a skill can pay for what it
// chooses: the computer pays without a check.
TEST(ComputerChoice, EveryChoiceIsAffordableOwnedByTheCharacterAndNeverSkill28) {
    constexpr int THRESHOLD[7] = {4, 2, 4, 4, 4, 14, 4};
    constexpr int DECIDED[7] = {30, 30, 30, 30, 14, 21, 30};
    for (int character = 0; character < 7; character++)
        for (int charge = THRESHOLD[character] + 1; charge <= 45; charge++)
            for (int outcome : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "character " << character << " charge " << charge
                                                << " draws " << outcome);
                act_as_seat_1(2, character, charge);
                menu_index = DECIDED[character];
                queue_draws(Draws(4, outcome));
                choose_skill(fixed_draw);
                EXPECT_GE(menu_index, CHARACTER_SKILLS[character][0]);
                EXPECT_LE(menu_index, CHARACTER_SKILLS[character][1]);
                EXPECT_NE(menu_index, 28);
                if (menu_index >= 0 && menu_index < SKILL_COUNT) {
                    EXPECT_LE(skill_cost[menu_index], charge);
                }
            }
}
