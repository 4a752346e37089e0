// SPDX-License-Identifier: GPL-3.0-or-later
// Records and high scores: the completion, the reset, the score table, and
// music 0 playing on through both screens.
#include "menu_runs.h"
#include <algorithm>
#include <gtest/gtest.h>

static bool has_sound(const std::string& line, const std::string& name) {
    auto sounds = trace_sounds(line);
    return std::find(sounds.begin(), sounds.end(), name) != sounds.end();
}

TEST(Records, CompletionShowsOnlyOnItsEntry) {
    struct Case { int progress; const char* shown; };
    const Case cases[] = {{0, "0"}, {1, "16"}, {2, "33"}, {4, "66"}, {6, "100"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("progress " + std::to_string(c.progress));
        std::string script;
        int ready = enter_from_title(script, 2);
        script += std::to_string(ready + 2) + " DOWN\n";
        MenuRun run = run_menus("records_completion_" + std::to_string(c.progress), script, ready + 3,
                                progress_save(c.progress),
                                "--shot " + std::to_string(ready + 1) + ":{dir}/entry0.png --shot " +
                                    std::to_string(ready + 3) + ":{dir}/entry1.png");
        EXPECT_EQ(trace_int(run.at(ready + 2), "menu_index"), 1);
        EXPECT_EQ(read_number(read_shot(run.dir + "/entry0.png"), 286, 160), "");
        EXPECT_EQ(read_number(read_shot(run.dir + "/entry1.png"), 286, 160), c.shown);
    }
}

TEST(Records, ResetClearsTheSaveFileWithoutAsking) {
    std::vector<int> save = {4, 90000, 50000, 700, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12};
    std::string script;
    int ready = enter_from_title(script, 2);
    // Z on the completion does nothing; then down to Reset and confirm
    int z = add_steps(script, ready, {"DOWN", "Z", "DOWN", "Z"}) - 2;
    MenuRun run = run_menus("records_reset", script, z + FADE_OUT_FRAMES + 1, save);
    EXPECT_EQ(trace_int(run.at(ready + 2), "fading_out"), 0);
    EXPECT_TRUE(trace_sounds(run.at(ready + 2)).empty());
    EXPECT_TRUE(has_sound(run.at(z), "black"));
    EXPECT_EQ(trace_int(run.at(z), "fading_out"), 1);
    // nothing is cleared until the fade-out has completed
    const std::string& before = run.at(z + FADE_OUT_FRAMES - 1);
    std::vector<int> still_saved = trace_ints(before, "save_data");
    ASSERT_EQ(still_saved.size(), 16u);
    EXPECT_EQ(still_saved[1], 90000);
    const std::string& switched = run.at(z + FADE_OUT_FRAMES);
    EXPECT_EQ(trace_int(switched, "scene"), 1);
    EXPECT_EQ(trace_ints(switched, "save_data"), std::vector<int>(16, 0));
    EXPECT_EQ(read_file(run.dir + "/save.dat"), std::string(64, '\0'));
}

TEST(Records, HighScoresListTheTableAndReturnToTheFirstEntry) {
    std::vector<int> save(16, 0);
    save[1] = 123456;
    save[2] = 907;
    save[15] = 5;
    std::string script;
    int ready = enter_from_title(script, 2);
    script += std::to_string(ready) + " Z\n";
    int table = ready + NEXT_SCENE_READY;
    script += std::to_string(table + 2) + " X\n";
    int back = table + 2 + NEXT_SCENE_READY;
    MenuRun run = run_menus("records_table", script, back + 1, save,
                            "--shot " + std::to_string(table + 1) + ":{dir}/table.png --audio-out {dir}/sound.wav");
    EXPECT_EQ(trace_int(run.at(ready + FADE_OUT_FRAMES), "scene"), 8);
    EXPECT_EQ(trace_int(run.at(table + 2 + FADE_OUT_FRAMES), "scene"), 4);
    EXPECT_EQ(trace_int(run.at(back), "menu_index"), 0);
    EXPECT_EQ(trace_int(run.at(back), "fade"), 255);

    std::vector<uint32_t> shot = read_shot(run.dir + "/table.png");
    for (int row = 0; row < 15; row++) {
        std::string expected = std::to_string(save[row + 1]);   // an empty row shows 0
        EXPECT_EQ(read_number(shot, 400, 60 + 26 * row), expected) << "row " << row;
    }

    // music 0 plays on without a break from the Title through both screens
    std::vector<double> loudness = frame_loudness(run.dir + "/sound.wav");
    ASSERT_GE((int)loudness.size(), back);
    int silent = 0;
    for (int f = TITLE_READY + 30; f <= back; f++) silent += loudness[f - 1] == 0;
    EXPECT_EQ(silent, 0);
    for (int f = TITLE_READY + 1; f <= back; f++) EXPECT_FALSE(has_sound(run.at(f), "bgm0")) << "frame " << f;
}
