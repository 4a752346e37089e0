// SPDX-License-Identifier: GPL-3.0-or-later
// The frame loop and the Loading scene, seen through the off-screen runner.
#include <gtest/gtest.h>
#include "test_support.h"

static std::string keys_file(const std::string& dir, const std::string& script) {
    write_file(dir + "/keys.txt", script);
    return " --keys '" + dir + "/keys.txt'";
}

TEST(FrameLoop, ClosingBeforeTheFirstFrameRunsNoSceneStep) {
    std::string dir = scratch_dir("loop_close_early");
    RunResult r = run_headless_game("--dir '" + dir + "' --close-at 0");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.trace.empty());
}

TEST(FrameLoop, ClosingTheWindowEndsTheRunAfterThatFrame) {
    std::string dir = scratch_dir("loop_close");
    RunResult r = run_headless_game("--dir '" + dir + "' --close-at 37 --frames 100");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.trace.size(), 37u);
}

TEST(FrameLoop, AltF4EndsTheProgramAltOrF4AloneDoNothing) {
    std::string dir = scratch_dir("loop_alt_f4");
    // Alt alone, F4 alone, then both during Loading (frame 120)
    RunResult r = run_headless_game("--dir '" + dir + "' --frames 300" +
                                    keys_file(dir, "10-20 LALT\n30-40 F4\n50 RALT\n51 F4\n120 LALT F4\n"));
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.trace.size(), 119u) << "frame 120 ends the loop before its scene step";
    EXPECT_EQ(trace_int(r.trace.back(), "frame"), 119);
}

TEST(FrameLoop, EveryFrameHasOneTraceLineAndCountsUp) {
    std::string dir = scratch_dir("loop_count");
    RunResult r = run_headless_game("--dir '" + dir + "' --frames 300");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.trace.size(), 300u);
    for (size_t i = 0; i < r.trace.size(); i++) {
        ASSERT_EQ(r.trace[i].front(), '{');
        ASSERT_EQ(r.trace[i].back(), '}');
        ASSERT_EQ(trace_int(r.trace[i], "frame"), (int)i + 1);
    }
}

TEST(Loading, OneStepAFrameSaveOnFrame143TitleOnFrame186) {
    std::string dir = scratch_dir("loading_empty");   // no data at all: every handle stays -1
    std::string save;
    for (int i = 0; i < 16; i++) save += std::string(1, (char)(i + 1)) + std::string(3, '\0');
    write_file(dir + "/save.dat", save);
    RunResult r = run_headless_game("--dir '" + dir + "' --frames 200");
    ASSERT_EQ(r.trace.size(), 200u);
    auto at = [&](int frame) { return r.trace[frame - 1]; };
    // handles missing so far: the loading picture, then each step's picture or sheet cells
    EXPECT_EQ(trace_int(at(1), "missing_assets"), 2);     // load, title
    EXPECT_EQ(trace_int(at(3), "missing_assets"), 4);     // title2, title3
    EXPECT_EQ(trace_int(at(4), "missing_assets"), 24);    // the 20 lines of bad
    EXPECT_EQ(trace_int(at(7), "missing_assets"), 260);   // ed 40, talk 120, op 76
    EXPECT_EQ(trace_int(at(21), "missing_assets"), trace_int(at(20), "missing_assets") + 1);
    EXPECT_EQ(trace_int(at(61), "missing_assets"), trace_int(at(60), "missing_assets") + 10);
    EXPECT_EQ(trace_int(at(62), "missing_assets"), trace_int(at(61), "missing_assets") + 5);
    EXPECT_EQ(trace_int(at(97), "missing_assets"), trace_int(at(70), "missing_assets") + 27);
    EXPECT_EQ(trace_int(at(142), "missing_assets"), trace_int(at(97), "missing_assets") + 6);
    EXPECT_EQ(trace_ints(at(142), "save_data"), std::vector<int>(16, 0));
    std::vector<int> stored;
    for (int i = 1; i <= 16; i++) stored.push_back(i);
    EXPECT_EQ(trace_ints(at(143), "save_data"), stored);
    for (int f = 1; f <= 185; f++) ASSERT_EQ(trace_int(at(f), "scene"), 0) << "frame " << f;
    EXPECT_EQ(trace_int(at(186), "scene"), 1);
    EXPECT_EQ(trace_int(at(185), "fade"), 3);
    EXPECT_EQ(trace_int(at(186), "fade"), 0);
    EXPECT_EQ(trace_int(at(144), "fade"), 249);
}

TEST(Loading, TheDataSetLoadsWithoutAMissingFile) {
    std::string dir = scratch_dir("loading_data");
    add_data_folder(dir);
    RunResult r = run_headless_game("--dir '" + dir + "' --frames 190");
    ASSERT_EQ(r.trace.size(), 190u);
    EXPECT_EQ(trace_int(r.trace[0], "missing_assets"), 0);
    EXPECT_EQ(trace_int(r.trace.back(), "missing_assets"), 0);
}
