// SPDX-License-Identifier: GPL-3.0-or-later
// Linux-only: it runs velmora-headless through a POSIX shell; the Windows runner is held to the same game in tests/same_game.
// A skill in the whole game, read from velmora-headless's state trace: seat 0
// plays character 1 and rests (skill 3, free) on its first turn.
#include "test_support.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Title: entry 1; the set-up: four rows confirmed, row 4 into seat 0's row,
// character 1, then the rest of the rows; in the match, C shows skill 3 and X uses it.
const char* REST_KEYS =
    "260 DOWN\n270 Z\n"
    "380 Z\n390 Z\n400 Z\n410 Z\n420 Z\n425 RIGHT\n430 Z\n440 Z\n450 Z\n460 Z\n"
    "900 C\n905 X\n";

// save.dat with the first story chapter won, so characters 0 and 1 are offered.
std::string save_with_progress(int progress) {
    std::string bytes(64, '\0');
    bytes[0] = (char)progress;
    return bytes;
}

bool has_sound(const std::string& line, const std::string& sound) {
    for (const std::string& s : trace_sounds(line))
        if (s == sound) return true;
    return false;
}

}  // namespace

TEST(RestInGame, TheTraceShowsTheSkillsFramesFromTheStartToTheHandOver) {
    std::string dir = scratch_dir("skills_rest_in_game");
    add_data_folder(dir);
    write_file(dir + "/save.dat", save_with_progress(1));
    write_file(dir + "/keys.txt", REST_KEYS);
    RunResult r = run_headless_game("--dir '" + dir + "' --keys '" + dir + "/keys.txt' --frames 1400");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.trace.size(), 1400u);

    const std::string& used = r.trace[905 - 1];
    ASSERT_EQ(trace_int(used, "skill_active"), 1) << used;
    EXPECT_EQ(trace_int(used, "menu_index"), 3);
    EXPECT_TRUE(has_sound(used, "skill"));

    // from the frame X was pressed on, by scene_timer: sleep at 90, 120, 150; done at 151;
    // the hand-over RESOLVE_WAIT frames later
    std::vector<int> sleeps;
    int done = -1, handed_over = -1;
    for (int f = 905; f < 1400; f++) {
        const std::string& line = r.trace[f - 1];
        int phase = trace_int(line, "match_phase");
        if (phase == 2 && trace_int(line, "skill_active") == 1 && has_sound(line, "sleep"))
            sleeps.push_back(trace_int(line, "scene_timer"));
        if (phase == 3 && done < 0) done = f;
        if (phase == 1 && handed_over < 0) handed_over = f;
    }
    EXPECT_EQ(sleeps, (std::vector<int>{90, 120, 150}));
    EXPECT_EQ(done, 905 + 150);
    EXPECT_EQ(handed_over, done + 61);
    EXPECT_EQ(trace_int(r.trace[handed_over - 1], "current_seat"), 1);
    // the four gems have landed on seat 0's panel by the end of the run
    EXPECT_EQ(trace_seat(r.trace.back(), 0, "charge"), 4);
    EXPECT_EQ(trace_seat(r.trace.back(), 0, "character"), 1);
}
