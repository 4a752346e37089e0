// SPDX-License-Identifier: GPL-3.0-or-later
// A free battle reached through the menus of velmora-headless: while the
// match runs, every match field of the state trace is there and follows it.
#include "test_support.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>

namespace {

// Title: entry 1 (free battle); the set-up: nine confirmations (five rows, two
// seats of two columns); in the match, the cursor from (3, 3) to (4, 2) and Z.
const char* FREE_BATTLE_KEYS =
    "260 DOWN\n270 Z\n"
    "380 Z\n390 Z\n400 Z\n410 Z\n420 Z\n430 Z\n440 Z\n450 Z\n460 Z\n"
    "900 RIGHT\n905 UP\n910 Z\n";

const char* MATCH_FIELDS[] = {
    "frame", "scene", "scene_timer", "fade", "fading_out", "menu_index", "windowed", "bgm_volume",
    "se_volume", "save_data", "match_phase", "talk_step", "story_mode", "story_chapter", "run_score",
    "best_score", "human_count", "cpu_count", "cpu_level", "stage", "match_music", "current_seat",
    "turn_seat", "stone_owner", "cursor_col", "cursor_row", "skill_active", "skip_next", "turn_clock",
    "cpu_use_skill", "reset_skill_used", "pause_choice", "board", "move_marks", "seats", "live_effects",
    "missing_assets", "sounds",
};
const char* SEAT_FIELDS[] = {"is_cpu", "colour", "character", "hp", "charge", "can_move", "ally_a", "ally_b",
                             "double_move_count", "stone_count"};

TEST(MatchTrace, EveryMatchFieldIsTracedWhileAMatchRuns) {
    std::string dir = scratch_dir("match_trace");
    add_data_folder(dir);
    write_file(dir + "/keys.txt", FREE_BATTLE_KEYS);
    RunResult r = run_headless_game("--dir '" + dir + "' --keys '" + dir + "/keys.txt' --frames 1000");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.trace.size(), 1000u);

    int match_frames = 0, placed_at = 0, most_effects = 0;
    for (const std::string& line : r.trace) {
        if (trace_int(line, "scene") != 10) continue;
        match_frames++;
        for (const char* field : MATCH_FIELDS)
            ASSERT_NE(line.find(std::string("\"") + field + "\":"), std::string::npos) << field << " in " << line;
        for (int s = 0; s < 4; s++)
            for (const char* field : SEAT_FIELDS) ASSERT_NE(trace_seat(line, s, field), -999999) << field;
        ASSERT_EQ(trace_ints(line, "board").size(), 64u);
        ASSERT_EQ(trace_ints(line, "move_marks").size(), 64u);
        ASSERT_EQ(trace_ints(line, "save_data").size(), 16u);
        for (const std::string& sound : trace_sounds(line))
            if (sound == "set" && !placed_at) placed_at = trace_int(line, "frame");
        most_effects = std::max(most_effects, trace_int(line, "live_effects"));
    }
    ASSERT_GT(match_frames, 400) << "the menus did not lead into a match";

    // the match's own values move with it
    const std::string& first = *std::find_if(r.trace.begin(), r.trace.end(),
                                             [](const std::string& l) { return trace_int(l, "scene") == 10; });
    EXPECT_EQ(trace_int(first, "fade"), 4);
    EXPECT_EQ(trace_int(first, "story_mode"), 0);
    EXPECT_EQ(trace_seat(first, 0, "hp"), 100);
    ASSERT_GT(placed_at, 0) << "no stone was placed";
    EXPECT_GT(most_effects, 2);   // the placement's bursts and gems
    const std::string& after = r.trace[placed_at - 1];
    EXPECT_EQ(trace_ints(after, "board")[4 * 8 + 2], 0);   // seat 0's stone on (4, 2)
}

}  // namespace
