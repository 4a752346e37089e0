// SPDX-License-Identifier: GPL-3.0-or-later
// The talk before and after story matches: pages walk the chapter scripts
// line by line, with second lines, skipped lines and forced speakers.
#include "story_fixture.h"
#include "match/rules/match_model.h"
#include "match/view/effects.h"
#include "match/view/talk.h"
#include "shell/input.h"
#include "shell/shell_state.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <sstream>

namespace {

constexpr int L = 0, R = 1;

// A page as the player sees it: its line, the line under it (-1 none) and who speaks.
struct Page { int line, second, speaker; };

std::string describe(const Page& p) {
    std::ostringstream s;
    s << p.line;
    if (p.second >= 0) s << "+" << p.second;
    s << (p.speaker == L ? " L" : " R");
    return s.str();
}

// The pages of each talk, with each line's speaker as the talk's text file gives it.
struct Walk { int chapter; bool after; std::vector<Page> pages; };
const Walk WALKS[] = {
    {4, false, {{27, -1, R}, {28, -1, L}, {29, -1, R}, {30, -1, L}, {31, -1, L}, {32, 33, R},
                {34, 35, L}, {36, -1, R}, {37, 38, R}, {39, 40, L}, {41, 42, R}, {43, -1, R},
                {44, 45, L}, {46, -1, R}, {47, -1, L}, {48, 49, R}, {50, -1, L}, {51, -1, R}}},
    {5, false, {{59, 60, R}, {61, -1, L}, {62, -1, R}, {63, 64, L}, {65, 66, R}, {67, -1, R},
                {68, 69, L}, {70, 71, R}, {72, -1, L}, {73, 74, L}, {75, -1, R}, {76, -1, R}}},
    {6, false, {{81, -1, L},  {82, -1, R},  {83, 84, L},   {85, 86, L},   {87, -1, R},
                {88, 89, L},  {90, -1, R},  {91, -1, L},   {92, 93, R},   {94, 95, L},
                {96, -1, R},  {97, -1, L},  {98, 99, R},   {100, 101, L}, {102, 103, L},
                {104, -1, L}, {105, 106, R}, {107, 108, L}, {109, 110, R}, {111, -1, R},
                {112, 113, L}, {114, 115, R}, {116, -1, L}, {117, -1, R}, {118, 119, L}}},
    {4, true, {{52, -1, L}, {53, -1, R}, {54, -1, L}, {55, 56, R}, {57, -1, L}, {58, -1, L}}},
};

struct Talk : ::testing::Test {
    void SetUp() override {
        if (!start_game(::testing::UnitTest::GetInstance()->current_test_info()->name()))
            GTEST_SKIP() << "the data set is not built";
    }
};

// From the first page on: each page shown for a frame, then a press to the next.
std::vector<Page> walk_pages(int base) {
    std::vector<Page> seen;
    for (int press = 0; press < 60 && talk_step < base + 70; press++) {
        run_frame();
        if (talk_step >= base + 70) break;
        seen.push_back({talk_lines[0], talk_lines[1], talk_speaker});
        run_frame({KEY_Z});
    }
    return seen;
}

TEST_F(Talk, EachTalkWalksThePagesOfItsScript) {
    for (const Walk& w : WALKS) {
        SCOPED_TRACE(std::string("chapter ") + std::to_string(w.chapter) + (w.after ? " after" : " before"));
        start_game("walk_" + std::to_string(w.chapter) + (w.after ? "_after" : ""));
        enter_story_chapter(w.chapter);
        int base = 0;
        if (w.after) {
            show_result(0);
            base = 100;
        } else {
            ASSERT_TRUE(run_until([] { return fade == 255; }, 100));
        }
        ASSERT_TRUE(run_until([&] { return talk_step == base + 30; }, 40));
        std::vector<Page> seen = walk_pages(base);
        ASSERT_EQ(seen.size(), w.pages.size());
        for (size_t i = 0; i < seen.size(); i++)
            EXPECT_EQ(describe(seen[i]), describe(w.pages[i])) << "page " << i;
        // the press on the last page ends the pages, with its sound
        EXPECT_EQ(talk_step, base + 70);
        EXPECT_EQ(frame_sounds(), std::vector<std::string>{"talk"});
    }
}

TEST_F(Talk, APressOntoASkippedLineShowsTheNextLineAloneForThatFrame) {
    enter_story_chapter(4);
    // walk to line 32 (page 5), shown with 33 under it
    ASSERT_TRUE(run_until([] { return fade == 255 && talk_step == 30; }, 100));
    for (int i = 0; i < 5; i++) {
        run_frame({KEY_X});
        run_frame();
    }
    EXPECT_EQ(talk_lines[0], 32);
    EXPECT_EQ(talk_lines[1], 33);
    run_frame({KEY_Z});
    EXPECT_EQ(talk_lines[0], 34);
    EXPECT_EQ(talk_lines[1], -1);
    run_frame();
    EXPECT_EQ(talk_lines[0], 34);
    EXPECT_EQ(talk_lines[1], 35);
}

int name_plates() {
    return (int)std::count_if(std::begin(effects), std::end(effects),
                              [](const EffectRecord& e) { return e.kind == EFFECT_NAME_PLATE; });
}

TEST_F(Talk, TheNamePlateComesWithTheKeepersNameAndLeavesWithTheTalk) {
    enter_story_chapter(4);
    ASSERT_TRUE(run_until([] { return fade == 255 && talk_step == 30; }, 100));
    run_frame({KEY_Z});   // line 28
    run_frame();
    EXPECT_EQ(name_plates(), 0);
    run_frame({KEY_Z});   // line 29: "I am Astra Veyl"
    ASSERT_EQ(name_plates(), 1);
    const EffectRecord* plate = std::find_if(std::begin(effects), std::end(effects),
                                             [](const EffectRecord& e) { return e.kind == EFFECT_NAME_PLATE; });
    EXPECT_EQ(plate->x, 360);
    EXPECT_EQ(plate->y, 290);
    EXPECT_LE(plate->alpha, 8);   // spawned transparent, fading in
    // Ctrl skips to the fade-out, and the plate fades out with it
    run_frame({KEY_LCTRL});
    EXPECT_EQ(talk_step, 70);
    EXPECT_EQ(talk_lines[0], -1);
    ASSERT_TRUE(run_until([] { return name_plates() == 0; }, 40));
    EXPECT_LT(talk_step, 100);
}

TEST_F(Talk, TheCountdownStartsOnTheFrameAfterTheTalk) {
    enter_story_chapter(1);
    ASSERT_TRUE(run_until([] { return fade == 255 && talk_step == 30; }, 100));
    // chapter 1 names its keeper on the first page
    EXPECT_EQ(name_plates(), 1);
    run_frame({KEY_LCTRL});
    while (talk_step < 100) {
        run_frame();
        ASSERT_EQ(scene_timer, 0);
        ASSERT_EQ(match_phase, 0);
    }
    run_frame();
    EXPECT_EQ(scene_timer, 1);
    EXPECT_EQ(frame_sounds(), std::vector<std::string>{"ready"});
}

TEST_F(Talk, AWonChapterEndsWithItsTalkAndThenLeaves) {
    enter_story_chapter(2);
    show_result(0);
    ASSERT_TRUE(run_until([] { return talk_step == 130; }, 40));
    EXPECT_EQ(match_phase, 4);
    run_frame();
    EXPECT_EQ(talk_lines[0], 15);
    EXPECT_EQ(talk_lines[1], 16);
    run_frame({KEY_Z});
    EXPECT_EQ(talk_step, 170);
    ASSERT_TRUE(run_until([] { return talk_step == 200; }, 40));
    EXPECT_EQ(match_phase, 4);
    EXPECT_EQ(fading_out, 0);
    run_frame();
    EXPECT_EQ(match_phase, 5);
    EXPECT_EQ(fading_out, 1);
}

TEST_F(Talk, LostMatchesHaveNoTalkAfterThem) {
    enter_story_chapter(2);
    show_result(1);
    run_frames(5);
    EXPECT_EQ(talk_step, 100);
    EXPECT_EQ(talk_lines[0], -1);
}

TEST(TalkScripts, EveryScriptEndsInsideItsPagesAndTheTalkSheet) {
    for (int chapter = 1; chapter <= 6; chapter++) {
        for (bool after : {false, true}) {
            if (after && chapter == 6) continue;
            const TalkScript& s = after ? after_match_script(chapter) : pre_match_script(chapter);
            // forty page steps between the fade-in and the fade-out
            EXPECT_LE(s.end - s.first, 40) << chapter;
            EXPECT_LT(s.end, 120) << chapter;
            int index = s.first, pages = 0;
            while (pages < 50) {
                TalkPage p = talk_script_page(s, index);
                if (p.ended) break;
                EXPECT_LT(p.second_line, s.end + 1) << chapter;
                index = p.index + 1;
                pages++;
            }
            EXPECT_LT(pages, 40) << chapter << (after ? " after" : " before");
        }
    }
}

}  // namespace
