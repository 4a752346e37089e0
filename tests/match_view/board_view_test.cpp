// SPDX-License-Identifier: GPL-3.0-or-later
// The match screen's layers, checked on the pixels of one frame drawn with
// small solid pictures of known colours.
#include "match_fixture.h"
#include "match/rules/match_model.h"
#include "match/view/effects.h"
#include "menus/save_file.h"
#include "shell/assets.h"
#include "shell/shell_state.h"
#include "platform/platform.h"
#include "platform/png_decode.h"
#include "platform/screen.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int solid_picture(const std::string& name, int w, int h, uint32_t colour) {
    std::vector<uint32_t> pixels((size_t)w * h, colour);
    std::string path = "pics/" + name + ".png";
    if (!write_png(path.c_str(), pixels.data(), w, h)) return -1;
    return load_picture(("pics\\" + name + ".png").c_str(), 0);
}

uint32_t pixel(int x, int y) { return screen_pixels[y * SCREEN_WIDTH + x] & 0xFFFFFF; }
int red(uint32_t c) { return (int)(c >> 16 & 0xFF); }

constexpr uint32_t STAGE = 0x204080, RING = 0x00C000, FRAME = 0xC0C0C0, PORTRAIT = 0xF00000;
constexpr uint32_t STONE1 = 0xE0E000, WIN = 0x00F0F0, LOSE = 0x8000F0, LABEL = 0x0000F0, BACK = 0xFF0000;

struct MatchScreen : ::testing::Test {
    Pictures saved;
    void SetUp() override {
        saved = pic;
        reset_game(::testing::UnitTest::GetInstance()->current_test_info()->name());
        if (system("mkdir -p pics") != 0) abort();
        memset(&pic, 0xff, sizeof pic);   // nothing but the pictures below
        pic.stage1 = solid_picture("stage", 400, 400, STAGE);
        pic.block[0] = solid_picture("ring", 32, 32, RING);
        pic.flame = solid_picture("frame", 10, 10, FRAME);
        for (int c = 0; c < 7; c++) pic.chars[c] = solid_picture("portrait", 100, 150, PORTRAIT);
        pic.chars_back[2] = solid_picture("back", 566, 566, BACK);
        pic.stone[1] = solid_picture("stone1", 32, 32, STONE1);
        pic.win = solid_picture("win", 200, 200, WIN);
        pic.lose = solid_picture("lose", 200, 200, LOSE);
        for (int c = 0; c < 8; c++) pic.game[c] = solid_picture("label", 100, 25, LABEL);
        for (int d = 0; d < 10; d++) pic.num[d] = solid_picture("digit" + std::to_string(d), 14, 28, 0x000010u * (d + 1));
        ASSERT_GE(pic.num[9], 0);
    }
    void TearDown() override { pic = saved; }
    // A free battle at full brightness, counting down.
    void playing(int humans, int cpus) {
        enter_free_battle(humans, cpus);
        run_until_set_up();
    }
};

TEST_F(MatchScreen, ShakeMovesTheBoardButNotTheStageOrTheFrame) {
    playing(2, 0);
    run_frame();
    EXPECT_EQ(pixel(130, 50), STAGE);
    EXPECT_EQ(pixel(5, 5), FRAME);
    EXPECT_EQ(pixel(162, 82), RING);   // the ring's top-left cell
    EXPECT_EQ(pixel(161, 120), RING);
    shake_x = 10.7;
    shake_y = -3.2;
    run_frame();
    EXPECT_EQ(pixel(130, 50), STAGE);
    EXPECT_EQ(pixel(5, 5), FRAME);
    EXPECT_EQ(pixel(162, 82), STAGE);   // the ring moved 10 pixels right...
    EXPECT_EQ(pixel(171, 78), RING);    // ...and 3 up
    EXPECT_EQ(pixel(169, 78), STAGE);
}

TEST_F(MatchScreen, FadeDarkensTheBoardWhileTheFrameAndPanelsFadeByOpacity) {
    enter_free_battle(2, 0);
    run_frames(32);   // fade 128
    ASSERT_EQ(fade, 128);
    EXPECT_NEAR(red(pixel(130, 50)), 0x20 * 128 / 255, 1);
    EXPECT_EQ(pixel(5, 5), FRAME);   // the frame stays whole during the fade-in
    EXPECT_NEAR(red(pixel(60, 110)), 0xF0 * 128 / 255, 2);   // the portrait drawn at opacity 128

    // a free battle fading out: the frame goes with the screen
    run_until_set_up();
    match_phase = 5;
    fading_out = 1;
    run_frames(16);
    ASSERT_EQ(fade, 127);
    EXPECT_NEAR(red(pixel(5, 5)), 0xC0 * 127 / 255, 2);
    EXPECT_NEAR(red(pixel(130, 50)), 0x20 * 127 / 255, 1);
    // on the frame the match is left the frame has gone with the rest
    run_frames(15);
    ASSERT_EQ(fade, 7);
    run_frame();
    ASSERT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(pixel(5, 5), 0u);

    // in story mode the frame stays whole while the screen fades between chapters
    enter_story_chapter(2);
    run_frames(32);
    EXPECT_EQ(pixel(5, 5), FRAME);
}

TEST_F(MatchScreen, PanelsShowTheSeatsInPlayWithTheirNumbers) {
    playing(2, 0);
    seats[0].charge = 1234;
    seats[1].hp = 0;
    run_frame();
    EXPECT_EQ(pixel(60, 110), PORTRAIT);
    EXPECT_EQ(pixel(60, 360), 0u);   // two seats: no lower panels
    EXPECT_EQ(pixel(580, 360), 0u);
    EXPECT_NEAR(red(pixel(580, 110)), 0xF0 * 127 / 255, 2);   // seat 1 is out: a pale portrait
    EXPECT_EQ(pixel(60, 40), LABEL);
    EXPECT_EQ(pixel(25, 70), STONE1);
    // charge 1234: units at x 90, thousands at x 45
    EXPECT_EQ(pixel(91, 216), 0x000050u);
    EXPECT_EQ(pixel(76, 216), 0x000040u);
    EXPECT_EQ(pixel(61, 216), 0x000030u);
    EXPECT_EQ(pixel(46, 216), 0x000020u);
    EXPECT_EQ(pixel(31, 216), 0u);
    // hp 0 shows a single 0
    EXPECT_EQ(pixel(611, 196), 0x000010u);
    EXPECT_NE(pixel(596, 196), 0x000010u);

    playing(3, 0);
    run_frame();
    EXPECT_EQ(pixel(60, 360), PORTRAIT);
    EXPECT_EQ(pixel(580, 360), 0u);
}

TEST_F(MatchScreen, StoryModeShowsTheScoreAndNoSeatLabels) {
    enter_story_chapter(1);
    run_until_set_up();
    skip_story_talk();
    run_score = 73;
    best_score = 50;
    run_frame();
    EXPECT_NE(pixel(60, 40), LABEL);
    // the run's score on both sides once it passes the best
    EXPECT_EQ(pixel(96, 261), 0x000040u);
    EXPECT_EQ(pixel(81, 261), 0x000080u);
    EXPECT_EQ(pixel(621, 261), 0x000040u);
    EXPECT_EQ(pixel(606, 261), 0x000080u);
    best_score = 105;
    run_frame();
    EXPECT_EQ(pixel(621, 261), 0x000060u);
    EXPECT_EQ(pixel(606, 261), 0x000010u);
    EXPECT_EQ(pixel(591, 261), 0x000020u);
}

TEST_F(MatchScreen, PanelsStayHiddenDuringThePreMatchTalk) {
    enter_story_chapter(1);
    run_frame();   // fading in, before the talk
    EXPECT_EQ(pixel(60, 110), 0u);
    run_until_set_up();
    skip_story_talk();
    run_frame();
    EXPECT_EQ(pixel(60, 110), PORTRAIT);
}

TEST_F(MatchScreen, ResultShowsTheWinningSideAfterTheCount) {
    playing(3, 0);
    seats[2].colour = seats[1].colour;   // seats 1 and 2 play one side
    match_phase = 4;
    scene_timer = 300;
    cursor_row = 8;   // the count has just finished: seat 1's side has the most pieces
    seats[0].stone_count = 3;
    seats[1].stone_count = 5;
    seats[2].stone_count = 0;
    run_frame();
    EXPECT_EQ(turn_seat, 1);
    EXPECT_EQ(pixel(60, 110), LOSE);
    EXPECT_EQ(pixel(580, 110), WIN);
    EXPECT_EQ(pixel(60, 360), WIN);
    EXPECT_EQ(stone_owner, 1);   // the side leader of the last seat
}

TEST_F(MatchScreen, TurningBackgroundFadesWithTheSkillChoice) {
    playing(2, 0);
    seats[0].character = 2;
    current_seat = 0;
    match_phase = 2;   // a skill being chosen
    skill_active = 1;
    scene_timer = 1;
    for (int f = 1; f <= 4; f++) {
        run_frame();
        EXPECT_EQ(bg_overlay_alpha, 8 * f);
    }
    // opacity 32 drawn at half strength over the stage
    EXPECT_NEAR(red(pixel(130, 50)), (0xFF * 16 + 0x20 * (255 - 16)) / 255, 2);
    bg_overlay_alpha = 250;
    run_frame();
    EXPECT_EQ(bg_overlay_alpha, 255);
    skill_active = 0;
    run_frame();
    EXPECT_EQ(bg_overlay_alpha, 247);
}

}  // namespace
