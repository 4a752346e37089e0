// SPDX-License-Identifier: GPL-3.0-or-later
// Skills that put pieces on the board or take them off by a fixed or drawn
// plan: random stones, columns, centre and corners, piles, the fill, the
// ring, falling stars and the neutral spiral.
#include "match/view/effects.h"
#include "platform/platform.h"
#include "shell/assets.h"
#include "shell/shell_state.h"
#include "skill_fixture.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <utility>

namespace {

using Timers = std::vector<int>;

const char* const STANDARD_START[BOARD_SIZE] = {
    "........", "........", "........", "...01...", "...10...", "........", "........", "........",
};

void fill_board(int value) {
    for (auto& column : board)
        for (int& v : column) v = value;
}

// The effect records of one kind and picture, as cell coordinates.
std::vector<std::pair<int, int>> effect_cells(int kind, int picture) {
    std::vector<std::pair<int, int>> cells;
    for (const EffectRecord& e : effects)
        if (e.kind == kind && e.picture == picture) cells.push_back({((int)e.x - 208) / 32, ((int)e.y - 128) / 32});
    return cells;
}

}  // namespace

TEST(Placing, SkillTwoDrawsUntilItFindsAnEmptyCellAndPlacesThereAt120) {
    const char* const nearly_full[BOARD_SIZE] = {
        "aaaaaaaa", "aaaaaaaa", "aaa.aaaa", "aaaaaaaa", "aaaaaaaa", "aaaaa.aa", "aaaaaaaa", "aaaaaa.a",
    };
    for (int seed = 1; seed <= 4; seed++) {
        SCOPED_TRACE(seed);
        // the draws the skill will make: pairs, column first, until an empty cell
        Board expected;
        draw_board(expected, nearly_full);
        seed_random(seed);
        int col, row, pairs = 0;
        do {
            col = get_random(7);
            row = get_random(7);
            pairs++;
        } while (expected[col][row] >= 0);
        expected[col][row] = 0;

        start_match(2);
        pic.neko = 400;
        draw_board(board, nearly_full);
        seed_random(seed);
        use_skill(2);
        EXPECT_EQ(run_until_timer(119).board, rows_of(nearly_full));
        FrameRecord placed = run_until_timer(120);
        EXPECT_EQ(placed.board, board_rows(expected));
        ASSERT_FALSE(placed.sounds.empty());
        EXPECT_EQ(placed.sounds.front(), "nekopan");
        EXPECT_EQ(placed.phase, 3);
        EXPECT_EQ(effect_cells(EFFECT_BURST, 400), (std::vector<std::pair<int, int>>{{col, row}}));
        if (seed == 1) EXPECT_GT(pairs, 1) << "the fixture should make the skill draw again";
    }
}

TEST(Placing, SkillSixPlacesUpItsColumnBottomFirstTurningAsItGoesAndPassesFullCells) {
    struct Case {
        const char* column;   // top to bottom
        const char* after;
        Timers changes;
    };
    const Case cases[] = {
        {"0..1....", "00000000", {75, 90, 105, 120, 150, 165}},   // row 2 turns the 1 below it
        {"11111111", "11111111", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        start_match(2);
        seed_random(7);
        use_skill(6);
        run_until_timer(60);
        int col = skill_work_a;
        ASSERT_GE(col, 1);
        ASSERT_LE(col, 6);
        EXPECT_EQ(skill_work_b, 7);
        for (int row = 0; row < BOARD_SIZE; row++) board[col][row] = c.column[row] == '.' ? -1 : c.column[row] - '0';
        auto trace = run_to_hand_over();
        for (int row = 0; row < BOARD_SIZE; row++) EXPECT_EQ(board[col][row], c.after[row] - '0') << row;
        EXPECT_EQ(board_change_timers(trace), c.changes);
        EXPECT_EQ(sound_timers(trace, "set"), c.changes);
        EXPECT_EQ(end_timer(trace), 180);
    }
}

TEST(Placing, SkillSevenClearsOneOfTheSixInnerColumnsFromTheBottomEveryFifteenFrames) {
    std::set<int> drawn;
    for (int seed = 1; seed <= 40; seed++) {
        SCOPED_TRACE(seed);
        start_match(2);
        fill_board(1);
        seed_random(seed);
        use_skill(7);
        EXPECT_EQ(run_until_timer(60).sounds, std::vector<std::string>{"mandra"});
        int col = skill_work_a;
        ASSERT_GE(col, 1);
        ASSERT_LE(col, 6);
        drawn.insert(col);
        if (seed > 1) continue;   // the clearing itself, once
        auto trace = run_to_hand_over();
        for (int c = 0; c < BOARD_SIZE; c++)
            for (int row = 0; row < BOARD_SIZE; row++) EXPECT_EQ(board[c][row], c == col ? -1 : 1);
        EXPECT_EQ(board_change_timers(trace), (Timers{75, 90, 105, 120, 135, 150, 165, 180}));
        EXPECT_EQ(end_timer(trace), 180);
    }
    EXPECT_EQ(drawn, (std::set<int>{1, 2, 3, 4, 5, 6})) << "every inner column is drawn";
}

TEST(Placing, SkillsEightAndEighteenPlaceOnFourCellsThirtyFramesApartOverwritingWhatStands) {
    const char* const centre_taken[BOARD_SIZE] = {
        ".1......", "........", "........", "...110..", "...11...", "........", "........", "........",
    };
    const char* const centre_after[BOARD_SIZE] = {
        ".1......", "........", "........", "...000..", "...00...", "........", "........", "........",
    };
    start_match(2);
    draw_board(board, centre_taken);
    use_skill(8);
    auto trace = run_to_hand_over();
    EXPECT_EQ(board_rows(board), rows_of(centre_after));
    EXPECT_EQ(sound_timers(trace, "set"), (Timers{90, 120, 150, 180}));
    EXPECT_EQ(board_change_timers(trace), (Timers{90, 150, 180}));   // (4, 3) had turned already
    EXPECT_EQ(end_timer(trace), 180);

    const char* const corners_after[BOARD_SIZE] = {
        "01.....0", "........", "........", "...110..", "...11...", "........", "........", "0......0",
    };
    start_match(2);
    draw_board(board, centre_taken);
    use_skill(18);
    run_until_timer(60);
    int sun = skill_work_a;
    ASSERT_EQ(effects[sun].kind, EFFECT_SKY_BODY);
    trace = run_to_hand_over();
    EXPECT_EQ(board_rows(board), rows_of(corners_after));
    EXPECT_EQ(board_change_timers(trace), (Timers{90, 120, 150, 180}));
    EXPECT_EQ(end_timer(trace), 180);
    EXPECT_EQ(effects[sun].kind, EFFECT_FREE);   // dismissed at 180, faded out by the hand-over
}

TEST(Placing, SkillNineDrawsThreeCellsAndPlacesOnlyOnEmptyOnesAmidItsLeaves) {
    const char* const half_blocks[BOARD_SIZE] = {
        "aaaa....", "aaaa....", "aaaa....", "aaaa....", "aaaa....", "aaaa....", "aaaa....", "aaaa....",
    };
    for (int seed = 1; seed <= 4; seed++) {
        SCOPED_TRACE(seed);
        // the draws of the script: per 5 frames a leaf (heading, speed), per 20 a cell
        Board expected;
        draw_board(expected, half_blocks);
        seed_random(seed);
        for (int t = 61; t <= 120; t++) {
            if (t % 5 == 0) {
                get_random(360);
                get_random(20);
            }
            if (t % 20 == 0) {
                int col = get_random(7);
                int row = get_random(7);
                if (expected[col][row] < 0) expected[col][row] = 0;
            }
        }
        start_match(2);
        draw_board(board, half_blocks);
        seed_random(seed);
        use_skill(9);
        auto trace = run_to_hand_over();
        EXPECT_EQ(board_rows(board), board_rows(expected));
        EXPECT_EQ(sound_timers(trace, "talk").size(), 12u);
        EXPECT_EQ(end_timer(trace), 120);
    }
}

TEST(Placing, SkillElevenPutsAStoneOnTopOfEveryPileAndNothingOnEmptyOrFullColumns) {
    const char* const piles[BOARD_SIZE] = {
        ".1......", "......1.", "......1.", "......11", "......1.", "..1...1.", "..1...1.", "..0.1.1.",
    };
    const char* const topped[BOARD_SIZE] = {
        ".1....0.", "......1.", "......10", "......11", "..0...1.", "..0...1.", "..0.0.1.", "..0.1.1.",
    };
    start_match(2);
    draw_board(board, piles);
    use_skill(11);
    EXPECT_EQ(run_until_timer(60).sounds, std::vector<std::string>{"river"});
    EXPECT_EQ(live_effects_of_kind(EFFECT_RIVER), 1);
    auto trace = run_to_hand_over();
    EXPECT_EQ(board_rows(board), rows_of(topped));
    EXPECT_EQ(board_change_timers(trace), (Timers{105, 135, 165, 180}));
    EXPECT_EQ(end_timer(trace), 180);
}

TEST(Placing, SkillThirteenFillsEveryEmptyCellWithoutTurningAndTheMatchEndsAtTheHandOver) {
    start_match(2);
    draw_board(board, STANDARD_START);
    use_skill(13);
    EXPECT_EQ(run_until_timer(60).sounds, std::vector<std::string>{"charge"});
    FrameRecord fill = run_until_timer(120);
    EXPECT_EQ(fill.sounds, std::vector<std::string>{"daidara"});   // no change: nothing turns
    EXPECT_EQ(effect_cells(EFFECT_BURST, BOMB_HANDLE + seats[0].colour).size(), 60u);
    EXPECT_EQ(live_effects_of_kind(EFFECT_SHAKE), 1);
    auto trace = run_to_hand_over();
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++) {
            bool ones = (col == 4 && row == 3) || (col == 3 && row == 4);
            EXPECT_EQ(board[col][row], ones ? 1 : 0);
        }
    EXPECT_EQ(end_timer(trace), 180);
    EXPECT_EQ(match_phase, 4);
    EXPECT_EQ(trace.back().sounds, std::vector<std::string>{"start"});
}

TEST(Placing, SkillNineteenClearsItsRingOfTwentyCellsEveryFiveFrames) {
    const std::set<std::pair<int, int>> ring = {{4, 0}, {5, 0}, {6, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5},
                                                {6, 6}, {5, 7}, {4, 7}, {3, 7}, {2, 7}, {1, 6}, {0, 5},
                                                {0, 4}, {0, 3}, {0, 2}, {1, 1}, {2, 0}, {3, 0}};
    start_match(2);
    fill_board(5);   // seat 1's blocks
    use_skill(19);
    run_until_timer(60);
    int moon = skill_work_a;
    auto trace = run_to_hand_over();
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++)
            EXPECT_EQ(board[col][row], ring.count({col, row}) ? -1 : 5) << col << "," << row;
    Timers every_five;
    for (int t = 90; t <= 185; t += 5) every_five.push_back(t);
    EXPECT_EQ(board_change_timers(trace), every_five);
    EXPECT_EQ(end_timer(trace), 185);
    EXPECT_EQ(effects[moon].kind, EFFECT_FREE);
}

TEST(Placing, SkillTwentyDropsThirtyOneStonesWhereverTheyFallBlocksAndRepeatsIncluded) {
    const int seed = 3;
    // the script's draws: a cell every 5 frames, a falling star's x on odd frames
    std::vector<std::pair<int, int>> drawn;
    seed_random(seed);
    for (int t = 61; t <= 216; t++) {
        if (t % 5 == 0) {
            int col = get_random(7);
            int row = get_random(7);
            drawn.push_back({col, row});
        }
        if (t % 2 == 1) get_random(960);
    }
    ASSERT_EQ(drawn.size(), 31u);
    std::set<std::pair<int, int>> hit(drawn.begin(), drawn.end());
    ASSERT_LT(hit.size(), drawn.size()) << "the seed should drop two stars on one cell";

    start_match(2);
    fill_board(5);   // blocks of seat 1 never turn, so every star lands on one
    seed_random(seed);
    use_skill(20);
    auto trace = run_to_hand_over();
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++) EXPECT_EQ(board[col][row], hit.count({col, row}) ? 0 : 5);
    EXPECT_EQ(sound_timers(trace, "star").size(), 31u);
    EXPECT_EQ(sound_timers(trace, "set").size(), 31u);
    EXPECT_EQ(sound_timers(trace, "star").front(), 65);
    EXPECT_EQ(sound_timers(trace, "star").back(), 215);
    EXPECT_EQ(end_timer(trace), 217);
}

TEST(Placing, SkillTwentyFiveSpiralsNeutralStonesOntoEmptyCellsOnlyAndEndsAt205) {
    const char* const after[BOARD_SIZE] = {
        "........", "...nn...", "..nnnn..", ".nn01nn.", ".nn10nn.", "..nnnn..", "...nn...", "........",
    };
    start_match(2);
    draw_board(board, STANDARD_START);
    use_skill(25);
    auto trace = run_to_hand_over();
    EXPECT_EQ(board_rows(board), rows_of(after));
    Timers placed;
    for (int t = 110; t <= 205; t += 5) placed.push_back(t);   // the first four cells are taken
    EXPECT_EQ(board_change_timers(trace), placed);
    EXPECT_EQ(sound_timers(trace, "set"), placed);
    EXPECT_EQ(end_timer(trace), 205);
}
