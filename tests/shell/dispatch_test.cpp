// SPDX-License-Identifier: GPL-3.0-or-later
// The frame loop's three dispatch reads: a step that starts a match or pauses
// it has the next step run in the same frame.
#include <gtest/gtest.h>
#include "test_support.h"

TEST(Dispatch, MatchAndPauseStepsRunInTheFrameTheyAreEntered) {
    std::string dir = scratch_dir("dispatch");
    // Title: entry 1 (free battle); free battle: Z through the rows into a two-seat match; Esc later
    std::string script = "252 DOWN\n254 Z\n";
    for (int f = 352; f <= 368; f += 2) script += std::to_string(f) + " Z\n";
    script += "520 ESC\n";
    write_file(dir + "/keys.txt", script);
    RunResult r = run_headless_game("--dir '" + dir + "' --keys '" + dir + "/keys.txt' --frames 530");
    ASSERT_EQ(r.trace.size(), 530u);
    int entered = 0;
    for (size_t i = 1; i < r.trace.size() && !entered; i++)
        if (trace_int(r.trace[i], "scene") == 10) entered = (int)i;
    ASSERT_GT(entered, 0) << "the match never started";
    EXPECT_EQ(trace_int(r.trace[entered - 1], "scene"), 3);
    EXPECT_EQ(trace_int(r.trace[entered], "fade"), 4) << "the first match step ran in the switching frame";

    const std::string& paused = r.trace[519];   // frame 520
    EXPECT_EQ(trace_int(paused, "scene"), 11);
    // the match advanced its timer, then the pause step took the loop's increment back
    EXPECT_EQ(trace_int(paused, "scene_timer"), trace_int(r.trace[518], "scene_timer"));
}
