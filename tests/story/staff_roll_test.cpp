// SPDX-License-Identifier: GPL-3.0-or-later
// The staff roll: its schedule of pictures and the keys that leave it.
#include "story_fixture.h"
#include "match/rules/match_model.h"
#include "menus/staff_roll.h"
#include "shell/input.h"
#include "shell/shell_state.h"
#include "platform/screen.h"
#include <gtest/gtest.h>

namespace {

TEST(StaffRollSchedule, EachPictureFadesInHoldsAndFadesOutOnItsFrames) {
    struct Case { int phase, t, alpha; };
    const Case cases[] = {
        {0, 60, 0},    {0, 61, 4},     {0, 90, 127},  {0, 119, 250}, {0, 120, 255},
        {0, 900, 255}, {0, 901, 251},  {0, 959, 5},   {0, 960, 0},
        {1, 1020, 0},  {1, 1021, 4},   {1, 1080, 255}, {1, 1200, 255}, {1, 1259, 5}, {1, 1260, 0},
        {2, 1261, 4},  {2, 1800, 255}, {2, 1830, 128}, {2, 1860, 0},
        {3, 1900, 0},  {3, 1960, 0},   {3, 1961, 4},  {3, 2020, 255}, {3, 100000, 255},
    };
    for (const Case& c : cases) EXPECT_EQ(staff_roll_alpha(c.phase, c.t), c.alpha) << c.phase << " at " << c.t;
    struct Next { int phase, t, next; };
    const Next nexts[] = {
        {0, 960, 0}, {0, 961, 1}, {1, 1260, 1}, {1, 1261, 2}, {2, 1860, 2}, {2, 1861, 3}, {3, 5000, 3},
    };
    for (const Next& n : nexts) EXPECT_EQ(staff_roll_next_phase(n.phase, n.t), n.next) << n.phase << " at " << n.t;
}

struct StaffRoll : ::testing::Test {
    void SetUp() override {
        if (!start_game(::testing::UnitTest::GetInstance()->current_test_info()->name()))
            GTEST_SKIP() << "the data set is not built";
        // as the ending hands over
        scene = SCENE_STAFF_ROLL;
        fade = 0;
        scene_timer = 0;
        talk_step = 0;
        story_chapter = 0;
    }
};

TEST_F(StaffRoll, ZAndXLeaveOnlyOnceTheLastLineIsDue) {
    ASSERT_TRUE(run_until([] { return fade == 255; }, 100));
    EXPECT_EQ(frame_sounds(), std::vector<std::string>{"bgm5"});
    EXPECT_EQ(scene_timer, 64);
    // Z held from here, X pressed now and then: nothing until t 1862
    while (scene_timer < 1861) {
        run_frame(scene_timer % 100 == 50 ? std::initializer_list<int>{KEY_Z, KEY_X} : std::initializer_list<int>{KEY_Z});
        ASSERT_EQ(fading_out, 0) << "t " << scene_timer;
    }
    EXPECT_EQ(talk_step, 3);
    run_frame({KEY_Z});
    EXPECT_EQ(scene_timer, 1862);
    EXPECT_EQ(fading_out, 1);
    ASSERT_TRUE(run_until([] { return scene != SCENE_STAFF_ROLL; }, 40));
    EXPECT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(fade, 0);
    EXPECT_EQ(menu_index, 0);
}

TEST_F(StaffRoll, CtrlLeavesAtOnceOnceBright) {
    run_frames(60);
    run_frame({KEY_RCTRL});   // still fading in
    EXPECT_EQ(fading_out, 0);
    ASSERT_TRUE(run_until([] { return fade == 255; }, 10, {KEY_RCTRL}));
    EXPECT_EQ(fading_out, 1);
    run_frames(31);
    EXPECT_EQ(scene, SCENE_STAFF_ROLL);
    run_frame();
    EXPECT_EQ(scene, SCENE_TITLE);
}

// The middle of the screen, where the logo and the credit lines show.
std::vector<uint32_t> middle_of_screen() {
    std::vector<uint32_t> rows(screen_pixels + 200 * SCREEN_WIDTH, screen_pixels + 280 * SCREEN_WIDTH);
    return rows;
}

TEST_F(StaffRoll, TheLastLineStaysUntilTheyLeave) {
    run_until([] { return scene_timer >= 1900; }, 2000);
    std::vector<uint32_t> quiet = middle_of_screen();   // between the second and the last line
    run_until([] { return scene_timer >= 2020; }, 200);
    std::vector<uint32_t> last_line = middle_of_screen();
    EXPECT_NE(last_line, quiet);
    run_until([] { return scene_timer >= 4000; }, 2100);
    EXPECT_EQ(scene, SCENE_STAFF_ROLL);
    EXPECT_EQ(fading_out, 0);
    EXPECT_GT(talk_step, 3);
    EXPECT_EQ(middle_of_screen(), last_line);
}

}  // namespace
