// SPDX-License-Identifier: GPL-3.0-or-later
// The Story scene: its pages, keys and fades, and the three ways it hands
// the run on (to chapter 1, back to the Title, on to the staff roll).
#include "story_fixture.h"
#include "test_support.h"
#include "match/rules/match_model.h"
#include "menus/save_file.h"
#include "menus/story.h"
#include "platform/screen.h"
#include "shell/input.h"
#include "shell/shell_state.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>

namespace {

bool has_sound(const std::vector<std::string>& sounds, const std::string& name) {
    return std::find(sounds.begin(), sounds.end(), name) != sounds.end();
}

std::string save_bytes(std::initializer_list<int> entries) {
    int values[16] = {};
    int i = 0;
    for (int v : entries) values[i++] = v;
    return std::string((const char*)values, sizeof values);
}

struct StoryScene : ::testing::Test {
    void SetUp() override {
        if (!start_game(::testing::UnitTest::GetInstance()->current_test_info()->name()))
            GTEST_SKIP() << "the data set is not built";
    }
};

TEST(StoryPages, PageSetsShowTheirPicturesAndLines) {
    struct Case { int chapter, page; StoryPicture picture; int first, last; };
    const Case cases[] = {
        {0, 0, STORY_OP1, 0, 6},      {0, 4, STORY_OP3, 33, 36},  {0, 8, STORY_OP5, 64, 71},
        {0, 9, STORY_NO_PICTURE, 72, 75},                          // the last page has text only
        {0, 10, STORY_NO_PICTURE, 0, -1},                          // past the end: nothing
        {3, 0, STORY_OP2, 0, 4},      {3, 2, STORY_BADED, 13, 19}, {3, 3, STORY_BADED, 0, -1},
        {7, 5, STORY_ED3, 28, 31},    {7, 6, STORY_ED3, 28, 38},   // page 6 repeats page 5's lines
        {7, 7, STORY_ED3, 0, -1},
    };
    for (const Case& c : cases) {
        StoryPage p = story_page(c.chapter, c.page);
        EXPECT_EQ(p.picture, c.picture) << "chapter " << c.chapter << " page " << c.page;
        EXPECT_EQ(p.first_line, c.first) << "chapter " << c.chapter << " page " << c.page;
        EXPECT_EQ(p.last_line, c.last) << "chapter " << c.chapter << " page " << c.page;
    }
    EXPECT_EQ(story_page_count(0), 10);
    EXPECT_EQ(story_page_count(6), 3);
    EXPECT_EQ(story_page_count(7), 7);
    // every line of the opening and the losing ending shows once; line 39 of the ending never
    for (int chapter : {0, 1, 7}) {
        int shown_to = -1;
        for (int page = 0; page < story_page_count(chapter); page++) {
            StoryPage p = story_page(chapter, page);
            EXPECT_LE(p.first_line, shown_to + 1) << "a line is skipped before page " << page;
            shown_to = std::max(shown_to, p.last_line);
        }
        EXPECT_EQ(shown_to, chapter == 0 ? 75 : chapter == 7 ? 38 : 19);
    }
}

TEST_F(StoryScene, PagesTurnOncePerFrameWithTheTalkSoundAndTheLastPressLeaves) {
    enter_story_from_title();
    ASSERT_EQ(scene, SCENE_STORY);
    ASSERT_TRUE(run_until([] { return fade == 255; }, 100));
    EXPECT_EQ(story_mode, 1);
    run_frame({KEY_Z, KEY_X});   // both in one frame: one page
    EXPECT_EQ(talk_step, 1);
    EXPECT_EQ(frame_sounds(), std::vector<std::string>{"talk"});
    run_frame({KEY_Z});          // held, not pressed again
    EXPECT_EQ(talk_step, 1);
    for (int page = 2; page <= 9; page++) {
        run_frame();
        run_frame({page % 2 ? KEY_X : KEY_Z});
        ASSERT_EQ(talk_step, page);
        ASSERT_EQ(fading_out, 0);
    }
    run_frame();
    run_frame({KEY_Z});          // the press on the last page starts the fade-out at once
    EXPECT_EQ(talk_step, 10);
    EXPECT_EQ(fading_out, 1);
    run_frames(31);
    EXPECT_EQ(scene, SCENE_STORY);
    run_frame();
    EXPECT_EQ(scene, SCENE_MATCH);
    EXPECT_EQ(story_chapter, 1);
    EXPECT_EQ(talk_step, 0);
    EXPECT_EQ(scene_timer, 0);
}

// The frame stays bright where a match shows it on the other side of the fade
// (the endings fading in, the opening fading out); in the other fades it darkens.
TEST_F(StoryScene, TheFrameIsBrightOnlyWhereAMatchShowsItAcrossTheFade) {
    const int frame_pixel = 8 * SCREEN_WIDTH + 8;   // inside the frame's border
    auto frame_colour_at = [&](bool rising, int wanted_fade) {
        run_until([&] { return rising ? fade >= wanted_fade : fade <= wanted_fade; }, 100);
        return screen_pixels[frame_pixel];
    };
    enter_story_from_title();
    uint32_t opening_in = frame_colour_at(true, 100);
    uint32_t bright = frame_colour_at(true, 255);
    EXPECT_NE(opening_in, bright);
    run_frame({KEY_LCTRL});
    EXPECT_EQ(frame_colour_at(false, 103), bright) << "the opening fading out";

    start_game("TheFrameIsBrightOnlyWhereAMatchShowsItAcrossTheFade_2");
    enter_story_chapter(3);
    show_result(1);
    run_until([] { return scene == SCENE_STORY; }, 100, {KEY_Z});
    EXPECT_EQ(frame_colour_at(true, 100), bright) << "the losing ending fading in";
    frame_colour_at(true, 255);
    run_frame({KEY_LCTRL});
    EXPECT_NE(frame_colour_at(false, 103), bright) << "the losing ending fading out";
}

TEST(StorySkip, CtrlFromTheFirstBrightFrameStartsChapterOneWithAFreshRun) {
    std::string dir = scratch_dir("story_ctrl_skip");
    add_data_folder(dir);
    write_file(dir + "/save.dat", save_bytes({2, 7777, 100}));
    // the Title is bright at 250, the Story scene from 356
    // then the match fades in and its talk is skipped with Ctrl as well
    write_file(dir + "/keys.txt", "260 Z\n356-420 LCTRL\n470-500 RCTRL\n");
    RunResult r = run_headless_game("--dir '" + dir + "' --keys '" + dir + "/keys.txt' --frames 560");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.trace.size(), 560u);
    const std::string& bright = r.trace[355];
    ASSERT_EQ(trace_int(bright, "scene"), 2);
    ASSERT_EQ(trace_int(bright, "fade"), 255);
    EXPECT_EQ(trace_sounds(bright), std::vector<std::string>{"bgm4"});
    EXPECT_EQ(trace_int(bright, "fading_out"), 1);
    EXPECT_EQ(trace_int(bright, "story_mode"), 1);
    // 32 frames of fade-out, then the first match
    EXPECT_EQ(trace_int(r.trace[386], "scene"), 2);
    const std::string& match = r.trace[387];
    EXPECT_EQ(trace_int(match, "scene"), 10);
    EXPECT_EQ(trace_int(match, "story_chapter"), 1);
    EXPECT_EQ(trace_int(match, "run_score"), 0);
    EXPECT_EQ(trace_int(match, "best_score"), 7777);
    EXPECT_EQ(trace_int(match, "talk_step"), 0);
    std::vector<int> board = trace_ints(match, "board");
    ASSERT_EQ(board.size(), 64u);
    for (int col = 0; col < 8; col++)
        for (int row = 0; row < 8; row++) {
            int expected = (col == 3 || col == 4) && (row == 3 || row == 4) ? (col == row ? 0 : 1) : -1;
            EXPECT_EQ(board[col * 8 + row], expected) << col << "," << row;
        }
    EXPECT_EQ(trace_seat(match, 1, "colour"), 2);
    EXPECT_EQ(trace_int(match, "cpu_level"), 2);
    EXPECT_EQ(trace_int(match, "talk_step"), 0);
    // the match fades in and starts with its talk, against chapter 1's keeper
    const std::string& talk = r.trace[469];
    EXPECT_EQ(trace_int(talk, "fade"), 255);
    EXPECT_EQ(trace_seat(talk, 1, "character"), 1);
    EXPECT_GT(trace_int(talk, "talk_step"), 0);
    EXPECT_LT(trace_int(talk, "talk_step"), 30);
    // the talk's fade-out holds the clock, so the countdown's first cue follows the talk at once
    size_t done = 470;
    while (done < r.trace.size() && trace_int(r.trace[done], "talk_step") < 100) {
        if (trace_int(r.trace[done], "talk_step") > 70) ASSERT_EQ(trace_int(r.trace[done], "scene_timer"), 0);
        done++;
    }
    ASSERT_LT(done + 1, r.trace.size()) << "the talk did not end";
    EXPECT_EQ(trace_int(r.trace[done], "scene_timer"), 0);
    EXPECT_EQ(trace_int(r.trace[done + 1], "scene_timer"), 1);
    EXPECT_EQ(trace_sounds(r.trace[done + 1]), std::vector<std::string>{"ready"});
    EXPECT_EQ(trace_int(r.trace[done + 1], "match_phase"), 0);
}

TEST_F(StoryScene, ANewRunForgetsTheScoreOfTheLastOne) {
    save_data[1] = 4000;
    run_score = 9000;   // left by an earlier run
    enter_story_chapter(1);
    EXPECT_EQ(run_score, 0);
    EXPECT_EQ(best_score, 4000);
}

TEST_F(StoryScene, ARunMeetsTheSixKeepersInTurnAndStoresEachWin) {
    struct Chapter { int keeper, colour, level; std::string music; };
    const Chapter chapters[] = {
        {1, 2, 2, "bgm1"}, {2, 4, 1, "bgm1"}, {3, 5, 2, "bgm1"},
        {4, 7, 3, "bgm2"}, {5, 3, 4, "bgm2"}, {6, 6, 4, "bgm3"},
    };
    enter_story_chapter(1);
    for (int c = 1; c <= 6; c++) {
        SCOPED_TRACE("chapter " + std::to_string(c));
        const Chapter& expected = chapters[c - 1];
        skip_to_countdown();
        ASSERT_EQ(story_chapter, c);
        EXPECT_EQ(seats[1].character, expected.keeper);
        EXPECT_EQ(seats[1].colour, expected.colour);
        EXPECT_EQ(cpu_level, expected.level);
        EXPECT_EQ(seats[0].character, 0);
        EXPECT_EQ(seats[0].colour, 1);
        EXPECT_EQ(seats[1].hp, 100);
        EXPECT_EQ(human_count + cpu_count, 2);
        ASSERT_TRUE(run_until([] { return match_phase == 1; }, 300));
        EXPECT_EQ(frame_sounds(), std::vector<std::string>{expected.music});
        show_result(0);
        // Ctrl skips the talk after the match (or, after the last, the result)
        ASSERT_TRUE(run_until([&] { return story_chapter != c; }, 300, {KEY_LCTRL}));
        EXPECT_EQ(save_data[0], c);
        EXPECT_EQ(read_file("save.dat").substr(0, 4), save_bytes({c}).substr(0, 4));
        if (c < 6) {
            EXPECT_EQ(scene, SCENE_MATCH);
            EXPECT_EQ(fade, 0);
        }
    }
    EXPECT_EQ(scene, SCENE_STORY);
    EXPECT_EQ(story_chapter, 7);
}

TEST_F(StoryScene, ALostChapterShowsTheLosingEndingAndReturnsToTheTitle) {
    save_data[0] = 2;
    save_data[1] = 50000;
    enter_story_chapter(4);
    show_result(1);
    run_until([] { return scene != SCENE_MATCH; }, 100, {KEY_Z});
    ASSERT_EQ(scene, SCENE_STORY);
    EXPECT_EQ(story_chapter, 4);
    EXPECT_EQ(save_data[0], 2);
    std::string stored = read_file("save.dat");
    ASSERT_EQ(stored.size(), 64u);
    EXPECT_EQ(stored, save_bytes({2, 50000}));

    ASSERT_TRUE(run_until([] { return fade == 255; }, 100));
    EXPECT_TRUE(has_sound(frame_sounds(), "bgm4"));
    for (int page = 1; page <= 3; page++) {
        StoryPage p = story_page(story_chapter, talk_step);
        EXPECT_EQ(p.picture, page == 1 ? STORY_OP2 : STORY_BADED);
        run_frame({KEY_Z});
        run_frame();
    }
    EXPECT_EQ(fading_out, 1);
    ASSERT_TRUE(run_until([] { return scene != SCENE_STORY; }, 40));
    EXPECT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(story_chapter, 0);
    EXPECT_EQ(save_data[0], 2);
    EXPECT_EQ(fade, 0);
    EXPECT_EQ(menu_index, 0);
    EXPECT_EQ(read_file("save.dat"), save_bytes({2, 50000}));
}

TEST_F(StoryScene, WinningTheSixthChapterLeadsThroughTheEndingToTheStaffRoll) {
    save_data[0] = 5;
    enter_story_chapter(6);
    show_result(0);
    // no talk after the last chapter: one key leaves the result
    run_until([] { return scene != SCENE_MATCH; }, 100, {KEY_X});
    ASSERT_EQ(scene, SCENE_STORY);
    EXPECT_EQ(story_chapter, 7);
    EXPECT_EQ(save_data[0], 6);
    EXPECT_EQ(read_file("save.dat").substr(0, 4), save_bytes({6}).substr(0, 4));
    ASSERT_TRUE(run_until([] { return fade == 255; }, 100));
    int pages = 0;
    while (!fading_out && pages < 20) {
        run_frame({KEY_Z});
        run_frame();
        pages++;
    }
    EXPECT_EQ(pages, 7);
    ASSERT_TRUE(run_until([] { return scene != SCENE_STORY; }, 40));
    EXPECT_EQ(scene, SCENE_STAFF_ROLL);
    EXPECT_EQ(story_chapter, 0);
    EXPECT_EQ(scene_timer, 0);
    EXPECT_EQ(talk_step, 0);
}

TEST_F(StoryScene, QuittingAStoryMatchFromThePauseEndsTheRunUncounted) {
    save_data[0] = 3;
    enter_story_chapter(3);
    skip_to_countdown();
    run_frames(10);
    run_score = 1234;
    run_frame({KEY_ESC});
    ASSERT_EQ(scene, SCENE_PAUSE);
    run_frame({KEY_X});
    run_frame({KEY_Z});
    ASSERT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(read_file("save.dat"), "");   // nothing stored
    EXPECT_EQ(save_data[0], 3);
    ASSERT_TRUE(run_until([] { return fade == 255; }, 100));
    EXPECT_EQ(story_chapter, 0);
    // the next story entry begins with the opening
    run_frame({KEY_Z});
    ASSERT_TRUE(run_until([] { return scene == SCENE_STORY && fade == 255; }, 200));
    EXPECT_EQ(story_chapter, 0);
    EXPECT_EQ(story_page(story_chapter, talk_step).picture, STORY_OP1);
}

}  // namespace
