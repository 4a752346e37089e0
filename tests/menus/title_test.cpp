// SPDX-License-Identifier: GPL-3.0-or-later
// The Title: entry actions, the menu keys, the fades and leaving.
#include "menu_runs.h"
#include <algorithm>
#include <gtest/gtest.h>

static int count_of(const std::vector<std::string>& sounds, const std::string& name) {
    return (int)std::count(sounds.begin(), sounds.end(), name);
}

TEST(Title, FirstVisitResetsTheSetUpAndStartsTheMusicOnFrame250) {
    MenuRun run = run_menus("title_first_visit", "", 252);
    const std::string& before = run.at(TITLE_READY - 1);
    EXPECT_EQ(trace_int(before, "scene"), 1);
    EXPECT_EQ(trace_int(before, "fade"), 252);
    EXPECT_EQ(trace_int(before, "human_count"), 0);   // not reset yet
    EXPECT_EQ(count_of(trace_sounds(before), "bgm0"), 0);

    const std::string& ready = run.at(TITLE_READY);
    EXPECT_EQ(trace_int(ready, "fade"), 255);
    EXPECT_EQ(count_of(trace_sounds(ready), "bgm0"), 1);
    EXPECT_EQ(trace_int(ready, "human_count"), 1);
    EXPECT_EQ(trace_int(ready, "cpu_count"), 1);
    EXPECT_EQ(trace_int(ready, "cpu_level"), 2);
    EXPECT_EQ(trace_int(ready, "match_music"), 1);
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(trace_seat(ready, s, "colour"), s + 1);
        EXPECT_EQ(trace_seat(ready, s, "hp"), 100);
    }
    EXPECT_EQ(trace_seat(ready, 1, "is_cpu"), 1);
    for (int cell : trace_ints(ready, "board")) EXPECT_EQ(cell, -1);
    // the music starts once per visit
    EXPECT_EQ(count_of(trace_sounds(run.at(TITLE_READY + 1)), "bgm0"), 0);
}

TEST(Title, MenuKeysWrapAndApplyInOrder) {
    struct Case { const char* keys; int menu_index; int selects; };
    const Case cases[] = {
        {"UP", 5, 1},          // up from the first entry wraps to the last
        {"DOWN", 0, 1},        // down from the last wraps to the first
        {"UP DOWN", 0, 2},     // both in one frame: back where it was, two sounds
        {"RIGHT", 1, 1},
        {"LEFT", 0, 1},
        {"X", 5, 1},           // X only moves to the leaving entry
        {"LEFT", 4, 1},
    };
    std::string script;
    KeySteps steps;
    for (const Case& c : cases) steps.push_back(c.keys);
    add_steps(script, TITLE_READY, steps);
    MenuRun run = run_menus("title_keys", script, TITLE_READY + 2 * (int)steps.size());
    for (size_t i = 0; i < std::size(cases); i++) {
        const std::string& line = run.at(TITLE_READY + 2 * (int)i);
        SCOPED_TRACE(cases[i].keys);
        EXPECT_EQ(trace_int(line, "scene"), 1);
        EXPECT_EQ(trace_int(line, "menu_index"), cases[i].menu_index);
        EXPECT_EQ(count_of(trace_sounds(line), "select"), cases[i].selects);
    }
}

TEST(Title, KeysDuringTheFadesAreIgnored) {
    // held through the end of the fade-in: no longer pressed when input opens
    std::string script = "200 DOWN\n240-260 DOWN\n249 X\n";
    int z = add_steps(script, 262, {"DOWN", "DOWN", "Z"}) - 2;   // entry 2, Records
    script += std::to_string(z + 4) + " UP\n" + std::to_string(z + 10) + " X\n" + std::to_string(z + 20) + " Z\n";
    MenuRun run = run_menus("title_fades", script, z + FADE_OUT_FRAMES + 2);

    EXPECT_EQ(trace_int(run.at(TITLE_READY), "menu_index"), 0);
    EXPECT_EQ(trace_int(run.at(261), "menu_index"), 0);
    EXPECT_EQ(trace_int(run.at(z), "fading_out"), 1);
    EXPECT_EQ(count_of(trace_sounds(run.at(z)), "enter"), 1);
    for (int f = z + 1; f < z + FADE_OUT_FRAMES; f++) {
        const std::string& line = run.at(f);
        ASSERT_EQ(trace_int(line, "fade"), 255 - 8 * (f - z)) << "frame " << f;
        EXPECT_EQ(trace_int(line, "menu_index"), 2);
        EXPECT_TRUE(trace_sounds(line).empty());
    }
    const std::string& switched = run.at(z + FADE_OUT_FRAMES);
    EXPECT_EQ(trace_int(switched, "scene"), 4);
    EXPECT_EQ(trace_int(switched, "fade"), 0);
    EXPECT_EQ(trace_int(switched, "menu_index"), 0);
    EXPECT_EQ(trace_int(switched, "fading_out"), 0);
}

TEST(Title, LeavingTheProgramFromTheLastEntry) {
    const char* scripts[] = {
        "250 X\n252 Z\n",    // X then Z
        "252 X Z\n",         // X and Z in one frame: X is handled first
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        MenuRun run = run_menus("title_exit", script, 1000);
        const std::string& last = run.at(252 + FADE_OUT_FRAMES);
        EXPECT_EQ(trace_int(last, "scene"), 7);
        // the loop ends at the next loop head: no frame after the switch
        EXPECT_EQ(run.last_frame(), 252 + FADE_OUT_FRAMES);
    }
}

TEST(Title, OverlayOpacityFollowsTheStoryProgress) {
    // progress 0 shows only title2, progress 6 only title; progress 3 lays
    // title2 over title at opacity 255 - 127 = 128
    std::vector<uint32_t> shots[3];
    const int progress[3] = {0, 6, 3};
    for (int i = 0; i < 3; i++) {
        MenuRun run = run_menus("title_overlay_" + std::to_string(progress[i]), "", 255, progress_save(progress[i]),
                                "--shot 255:{dir}/shot.png");
        shots[i] = read_shot(run.dir + "/shot.png");
    }
    int compared = 0, distinct = 0;
    // left of the menu column and above the help line
    for (int y = 0; y < 440; y += 3)
        for (int x = 0; x < 310; x += 3) {
            int at = y * 640 + x;
            for (int shift = 0; shift < 24; shift += 8) {
                int only2 = shots[0][at] >> shift & 0xff, only1 = shots[1][at] >> shift & 0xff;
                int mixed = shots[2][at] >> shift & 0xff;
                int expected = (only2 * 128 + only1 * 127) / 255;
                ASSERT_LE(std::abs(mixed - expected), 1) << "at " << x << "," << y;
                compared++;
                if (std::abs(only2 - only1) > 40) distinct++;
            }
        }
    EXPECT_GT(compared, 0);
    // the two pictures must differ enough for the check to say something
    EXPECT_GT(distinct, compared / 10);
}
