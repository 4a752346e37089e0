// SPDX-License-Identifier: GPL-3.0-or-later
// The Match scene around the turns: fade-in and set-up, countdown, the end
// count and the winner, the result wait, leaving, and the pause in between.
#include "match_fixture.h"
#include "test_support.h"
#include "match/rules/match_model.h"
#include "match/view/effects.h"
#include "match/view/match_phases.h"
#include "menus/save_file.h"
#include "shell/input.h"
#include "shell/shell_state.h"
#include <gtest/gtest.h>
#include <cstring>
#include <map>

namespace {

SeatRecord seat(int stones, int hp, int charge) {
    SeatRecord s{};
    s.stone_count = stones;
    s.hp = hp;
    s.charge = charge;
    return s;
}

TEST(Winner, MostPiecesThenHpThenChargeThenLowerSeat) {
    struct Case { const char* what; std::vector<SeatRecord> seats; int winner; };
    const Case cases[] = {
        {"more pieces", {seat(10, 5, 0), seat(20, 1, 0)}, 1},
        {"equal pieces, more hp", {seat(20, 50, 9), seat(20, 60, 0)}, 1},
        {"equal pieces and hp, more charge", {seat(20, 60, 3), seat(20, 60, 4)}, 1},
        {"all equal: the lower seat", {seat(20, 60, 4), seat(20, 60, 4), seat(20, 60, 4)}, 0},
        {"out seats never win", {seat(40, 0, 0), seat(1, 1, 0), seat(30, -3, 50)}, 1},
        {"a seat with hp but no pieces still wins", {seat(0, 0, 0), seat(0, 5, 0)}, 1},
        {"everyone out", {seat(10, 0, 0), seat(20, -1, 0)}, -1},
        {"fewer pieces lose to an earlier best", {seat(5, 1, 0), seat(30, 1, 0), seat(29, 100, 99)}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_winner(c.seats.data(), (int)c.seats.size()), c.winner) << c.what;
}

struct MatchScene : ::testing::Test {
    void SetUp() override { reset_game(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
};

TEST_F(MatchScene, FadeInSetUpCountdownAndFirstTurn) {
    enter_free_battle(1, 1);
    seats[2].can_move = seats[3].can_move = 1;
    for (int f = 1; f <= 63; f++) {
        run_frame();
        ASSERT_LT(fade, 255) << "frame " << f;
    }
    run_frame();   // the 64th frame sets up and shows the countdown's first frame
    EXPECT_EQ(fade, 255);
    EXPECT_EQ(match_phase, 0);
    EXPECT_EQ(scene_timer, 0);
    EXPECT_EQ(seats[0].can_move, 1);
    EXPECT_EQ(seats[1].can_move, 1);
    EXPECT_EQ(seats[2].can_move, 0);
    EXPECT_EQ(seats[2].hp, 0);
    EXPECT_EQ(seats[3].hp, 0);
    run_frames(239);
    EXPECT_EQ(match_phase, 0);
    run_frame();   // 240 frames after the set-up
    EXPECT_EQ(match_phase, 1);
    run_frame();   // the first turn is prepared
    EXPECT_EQ(match_phase, 2);
    EXPECT_EQ(turn_seat, 0);
}

// Puts the running match at the start of phase 4, as the end test leaves it.
void end_match_now() {
    run_until_set_up();
    skip_story_talk();
    match_phase = 4;
    scene_timer = 0;
    talk_step = 100;
}

// The sounds of the frames that have any, by frames since the set-up.
std::map<int, std::vector<std::string>> sounds_over(int frames) {
    std::map<int, std::vector<std::string>> heard;
    for (int f = 1; f <= frames; f++) {
        run_frame();
        if (!frame_sounds().empty()) heard[f] = frame_sounds();
    }
    return heard;
}

TEST_F(MatchScene, CountdownSoundsAndTheMusicOfTheMatch) {
    ASSERT_TRUE(load_data_set());
    using Heard = std::map<int, std::vector<std::string>>;
    struct Case { int story_chapter, match_music; std::string music; };
    const Case cases[] = {{0, 3, "bgm3"}, {0, 0, "bgm0"}, {0, 6, ""}, {2, 6, "bgm1"}, {5, 0, "bgm2"}, {6, 0, "bgm3"}};
    for (const Case& c : cases) {
        reset_game("countdown_sounds");
        if (c.story_chapter) {
            enter_story_chapter(c.story_chapter);
        } else {
            enter_free_battle(1, 1);
            match_music = c.match_music;
        }
        run_until_set_up();
        EXPECT_TRUE(frame_sounds().empty());
        skip_story_talk();
        Heard expected = {{1, {"ready"}}, {61, {"ready"}}, {121, {"ready"}}, {180, {"start"}}};
        if (!c.music.empty()) expected[240] = {c.music};
        EXPECT_EQ(sounds_over(240), expected) << "chapter " << c.story_chapter << " music " << c.match_music;
    }
}

TEST_F(MatchScene, EndCountSoundsEachCountedPieceThenTheResult) {
    ASSERT_TRUE(load_data_set());
    enter_free_battle(2, 0);
    end_match_now();
    board[0][7] = NEUTRAL_STONE;   // counted silently
    std::map<int, std::vector<std::string>> expected = {
        {180 + 27, {"magic"}}, {180 + 28, {"magic"}}, {180 + 35, {"magic"}}, {180 + 36, {"magic"}},
        {243, {"time"}},
    };
    EXPECT_EQ(sounds_over(300), expected);
}

TEST_F(MatchScene, StorySetUpPutsTheChapterOpponentInPlace) {
    enter_story_chapter(4);
    seats[0].charge = 30;
    seats[1].hp = 3;
    seats[2].hp = 100;
    run_until_set_up();
    EXPECT_EQ(human_count, 1);
    EXPECT_EQ(cpu_count, 1);
    EXPECT_EQ(seats[0].colour, 1);
    EXPECT_EQ(seats[0].charge, 0);
    EXPECT_EQ(seats[1].character, 4);
    EXPECT_EQ(seats[1].hp, 100);
    EXPECT_EQ(seats[1].colour, 7);
    EXPECT_EQ(seats[2].hp, 0);
    EXPECT_EQ(match_phase, 0);
    skip_story_talk();
    EXPECT_EQ(talk_step, 100);
    // the countdown starts after the talk
    EXPECT_EQ(scene_timer, 0);
    run_frames(239);
    EXPECT_EQ(match_phase, 0);
    run_frame();
    EXPECT_EQ(match_phase, 1);
}


TEST_F(MatchScene, EndCountWalksTheBoardAndChoosesTheWinner) {
    enter_free_battle(3, 0);
    end_match_now();
    for (auto& column : board)
        for (int& v : column) v = EMPTY_CELL;
    board[0][0] = 0;
    board[1][0] = 4;              // seat 0's block counts for it
    board[2][0] = NEUTRAL_STONE;  // counts for nobody
    board[7][7] = 1;
    board[3][5] = 5;
    board[0][1] = 2;
    for (int s = 0; s < 3; s++) seats[s].stone_count = 77;

    run_frames(179);
    EXPECT_EQ(seats[0].stone_count, 0);
    EXPECT_EQ(live_effect_count(), 0);
    run_frame();   // scene_timer 180: cell (0, 0)
    EXPECT_EQ(seats[0].stone_count, 1);
    EXPECT_EQ(current_seat, 0);
    ASSERT_EQ(live_effect_count(), 1);
    EXPECT_EQ(effects[0].kind, EFFECT_BURST);
    EXPECT_EQ(effects[0].x, 208);
    EXPECT_EQ(cursor_col, 1);
    run_frame();   // the block
    EXPECT_EQ(seats[0].stone_count, 2);
    EXPECT_EQ(current_seat, 0);
    run_frame();   // the neutral stone
    EXPECT_EQ(current_seat, NEUTRAL_STONE);
    EXPECT_EQ(live_effect_count(), 2);
    run_frames(60);
    EXPECT_EQ(cursor_row, 7);
    EXPECT_EQ(cursor_col, 7);
    EXPECT_EQ(turn_seat, 0);   // left from the last turn, not yet the winner
    // seats 0 and 1 tie on pieces and hp; seat 1 has more charge
    seats[0].charge = 1;
    seats[1].charge = 2;
    run_frame();   // the last cell: the count is done and the winner chosen
    EXPECT_EQ(scene_timer, 243);
    EXPECT_EQ(cursor_row, 9);
    EXPECT_EQ(seats[0].stone_count, 2);
    EXPECT_EQ(seats[1].stone_count, 2);
    EXPECT_EQ(seats[2].stone_count, 1);
    EXPECT_EQ(turn_seat, 1);
    EXPECT_EQ(match_phase, 4);
}

TEST_F(MatchScene, StoryCountAndWinAddToTheRunScore) {
    enter_story_chapter(2);
    end_match_now();
    seats[0].charge = 5;
    run_score = 100;
    // the starting centre: two of seat 0's stones, two of seat 1's; seat 0 has more hp
    seats[1].hp = 10;
    run_frames(180 + 64);
    EXPECT_EQ(cursor_row, 9);
    EXPECT_EQ(turn_seat, 0);
    EXPECT_EQ(run_score, 100 + 2 * (2 * 2 * 5) + 2 * 10000);
}

// The result is waiting with `winner` chosen.
void show_result(int winner) {
    match_phase = 4;
    scene_timer = 400;
    cursor_row = 9;
    turn_seat = winner;
}

int stored_entry(const std::string& bytes, int i) {
    int v;
    memcpy(&v, bytes.data() + 4 * i, 4);
    return v;
}

TEST_F(MatchScene, LeavingAFreeBattleStoresTheScoreTableAndReturnsToTheTitle) {
    enter_free_battle(2, 0);
    run_until_set_up();
    save_data[1] = 300;
    save_data[2] = 200;
    run_score = 500;   // left from an earlier story run
    show_result(1);
    spawn_effect(300, 200, 0, 0, -1, EFFECT_LEAF, 0, 0, 0, 0);
    run_frame();
    EXPECT_EQ(match_phase, 4);   // waits for Z or X
    run_frame({KEY_X});
    EXPECT_EQ(match_phase, 5);
    EXPECT_EQ(fading_out, 1);
    run_frames(31);
    EXPECT_EQ(fade, 7);
    EXPECT_EQ(scene, SCENE_MATCH);
    run_frame();
    EXPECT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(fade, 0);
    EXPECT_EQ(fading_out, 0);
    EXPECT_EQ(match_phase, 0);
    EXPECT_EQ(live_effect_count(), 0);
    EXPECT_EQ(save_data[1], 500);
    EXPECT_EQ(save_data[2], 300);
    EXPECT_EQ(save_data[3], 200);
    std::string stored = read_file("save.dat");
    ASSERT_EQ(stored.size(), 64u);
    for (int i = 0; i < 16; i++) EXPECT_EQ(stored_entry(stored, i), save_data[i]) << "entry " << i;
}

TEST_F(MatchScene, LeavingAStoryMatchGoesOnByTheResult) {
    struct Case { int chapter, winner, scene, chapter_after, progress, opponent_colour, level; };
    const Case cases[] = {
        {2, 0, SCENE_MATCH, 3, 2, 5, 2},   // won: the next chapter starts in place
        {4, 0, SCENE_MATCH, 5, 4, 3, 4},
        {6, 0, SCENE_STORY, 7, 6, -1, -1},  // the sixth win leads to the ending
        {3, 1, SCENE_STORY, 3, 1, -1, -1},  // lost: the losing ending
        {3, -1, SCENE_STORY, 3, 1, -1, -1}, // nobody standing counts as lost
    };
    for (const Case& c : cases) {
        reset_game("story_leaving");
        save_data[0] = 1;
        enter_story_chapter(c.chapter);
        run_until_set_up();
        skip_story_talk();
        board[0][0] = 0;
        show_result(c.winner);
        run_frame();
        skip_story_talk();   // the talk after a won chapter
        while (match_phase == 4) run_frame({KEY_Z});
        run_frames(32);
        EXPECT_EQ(scene, c.scene) << "chapter " << c.chapter;
        EXPECT_EQ(story_chapter, c.chapter_after);
        EXPECT_EQ(save_data[0], c.progress);
        EXPECT_EQ(stored_entry(read_file("save.dat"), 0), c.progress);
        if (c.opponent_colour >= 0) {
            EXPECT_EQ(seats[1].colour, c.opponent_colour);
            EXPECT_EQ(cpu_level, c.level);
            EXPECT_EQ(board[0][0], EMPTY_CELL);
            EXPECT_EQ(board[3][3], 0);
            EXPECT_EQ(board[4][3], 1);
            // the next chapter fades in at once, with its own set-up
            run_until_set_up();
            EXPECT_EQ(seats[1].character, c.chapter_after);
        }
    }
}

TEST_F(MatchScene, ChapterSixResultWaitsForAKeyBeforeLeaving) {
    enter_story_chapter(6);
    run_until_set_up();
    skip_story_talk();
    show_result(0);
    run_frames(10);
    EXPECT_EQ(talk_step, 100);
    run_frame({KEY_LCTRL});
    EXPECT_EQ(talk_step, 200);
    EXPECT_EQ(match_phase, 4);
    run_frame();
    EXPECT_EQ(match_phase, 5);
}

TEST_F(MatchScene, EscDuringTheFadeOutPausesItWhereItStands) {
    enter_free_battle(2, 0);
    run_until_set_up();
    show_result(0);
    run_frame({KEY_Z});
    run_frames(10);
    int faded = fade;
    run_frame({KEY_ESC});
    EXPECT_EQ(scene, SCENE_PAUSE);
    EXPECT_EQ(fade, faded - 8);   // the rest of that frame's step still ran
    run_frames(20);
    EXPECT_EQ(fade, faded - 8);
    run_frame({KEY_Z});   // resume
    EXPECT_EQ(scene, SCENE_MATCH);
    run_frame();
    EXPECT_EQ(fade, faded - 16);
    while (scene == SCENE_MATCH) run_frame();
    EXPECT_EQ(scene, SCENE_TITLE);
}

TEST_F(MatchScene, AMatchAbandonedThroughThePauseLeavesNothingBehind) {
    enter_free_battle(2, 0);
    run_until_set_up();
    // a gem on its way home and the board shaking when the match is abandoned
    spawn_effect(300, 200, 0, 3, -1, EFFECT_GEM, 1, -0.05, 0, -10);
    shake_x = shake_y = 10;
    run_frame({KEY_ESC});
    run_frame({KEY_X});   // the back-to-title choice
    run_frame({KEY_Z});
    ASSERT_EQ(scene, SCENE_TITLE);
    enter_free_battle(2, 0);
    run_frames(200);
    EXPECT_EQ(live_effect_count(), 0);
    EXPECT_EQ(seats[0].hp, 100);
    EXPECT_EQ(shake_x, 0);
    EXPECT_EQ(shake_y, 0);
}

// Two players at one keyboard: each turn the cursor is walked to the first
// marked cell and Z places there, until the match ends; then Z leaves it.
TEST_F(MatchScene, HotSeatMatchPlayedWithKeysEndsInAStoredResult) {
    enter_free_battle(2, 0);
    run_until_set_up();
    while (match_phase == 0) run_frame();
    int turns = 0;
    for (int frames = 0; match_phase != 4 && frames < 30000; frames++) {
        if (match_phase != 2 || skill_active) {
            run_frame();
            continue;
        }
        int target_col = -1, target_row = -1;
        for (int col = 0; col < BOARD_SIZE && target_col < 0; col++)
            for (int row = 0; row < BOARD_SIZE && target_col < 0; row++)
                if (move_marks[col][row] > 0) target_col = col, target_row = row;
        if (target_col < 0) {
            run_frame({KEY_LCTRL});   // nothing to play: hurry the clock
            run_frame();
            continue;
        }
        int key = cursor_col < target_col ? KEY_RIGHT
                  : cursor_col > target_col ? KEY_LEFT
                  : cursor_row < target_row ? KEY_DOWN
                  : cursor_row > target_row ? KEY_UP
                                            : KEY_Z;
        if (key == KEY_Z) turns++;
        run_frame({key});
        run_frame();
    }
    ASSERT_EQ(match_phase, 4);
    EXPECT_GT(turns, 4);
    while (cursor_row != 9) run_frame();
    int pieces[2] = {0, 0};
    for (auto& column : board)
        for (int v : column)
            if (v == 0 || v == 1) pieces[v]++;
    EXPECT_EQ(seats[0].stone_count, pieces[0]);
    EXPECT_EQ(seats[1].stone_count, pieces[1]);
    EXPECT_EQ(turn_seat, choose_winner(seats, 2));
    // the gems of the last turns keep flying on the result screen
    run_frames(200);
    EXPECT_LT(seats[0].hp, 100);
    EXPECT_EQ(match_phase, 4);
    run_frame({KEY_Z});
    while (scene == SCENE_MATCH) run_frame();
    EXPECT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(read_file("save.dat").size(), 64u);
}

}  // namespace
