// SPDX-License-Identifier: GPL-3.0-or-later
// Linux-only: it runs velmora-headless through a POSIX shell; the Windows runner is held to the same game in tests/same_game.
// One free battle of four computer seats through velmora-headless, from the
// Title to the result and back: every turn is played on the computer's own
// frames, the match ends with a winner, and save.dat is stored.
#include "test_support.h"
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <utime.h>

namespace {

constexpr int LAST_FRAME = 60000;

// Title entry 1; in the set-up: four computers and no human (row 1 up to 3,
// row 0 down to 0, row 1 up to 4), level 2, then seat s gets character 3 + s
// (skills of characters 3 to 6) and keeps colour s + 1. Once the match runs,
// X and Z go down every ten frames: nobody reads them until the result,
// which they leave, and on the Title together they end the program.
std::string four_computer_keys(int& setup_done) {
    std::string keys = "260 DOWN\n270 Z\n";
    std::vector<std::string> steps = {"DOWN", "RIGHT", "RIGHT", "UP", "LEFT", "DOWN", "RIGHT",
                                      "DOWN", "DOWN", "DOWN", "DOWN"};
    for (int seat = 0; seat < 4; seat++) {
        steps.insert(steps.end(), 3 + seat, "RIGHT");
        steps.insert(steps.end(), {"DOWN", "DOWN"});
    }
    int frame = 380;
    for (const std::string& step : steps) {
        keys += std::to_string(frame) + " " + step + "\n";
        frame += 10;
    }
    setup_done = frame;
    for (frame += 200; frame <= LAST_FRAME; frame += 10) keys += std::to_string(frame) + " X Z\n";
    return keys;
}

}  // namespace

TEST(ComputerMatch, FourComputersPlayAFreeBattleToItsResultAndTheSaveIsStored) {
    std::string dir = scratch_dir("computer_whole_match");
    add_data_folder(dir);
    // story progress 6: every character can be chosen
    std::string save(64, '\0');
    save[0] = 6;
    write_file(dir + "/save.dat", save);
    // dated long ago, so the match's write shows in the file's time
    struct utimbuf long_ago = {1000, 1000};
    ASSERT_EQ(utime((dir + "/save.dat").c_str(), &long_ago), 0);
    int setup_done = 0;
    write_file(dir + "/keys.txt", four_computer_keys(setup_done));
    RunResult r = run_headless_game("--dir '" + dir + "' --keys '" + dir + "/keys.txt' --frames " +
                                    std::to_string(LAST_FRAME));
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");   // no sanitizer report
    ASSERT_FALSE(r.trace.empty());

    int placements = 0, skills = 0, ended_at = 0, winner = -1;
    int previous_phase = -1, previous_skill = 0;
    for (const std::string& line : r.trace) {
        if (trace_int(line, "scene") != 10) continue;
        if (trace_int(line, "cpu_count") != 4) {
            ADD_FAILURE() << "not a four-computer match: " << line.substr(0, 200);
            break;
        }
        int phase = trace_int(line, "match_phase"), skill_active = trace_int(line, "skill_active");
        int timer = trace_int(line, "scene_timer");
        if (skill_active == 1 && previous_skill == 0 && phase == 2) skills++;
        if (phase == 3 && previous_phase == 2) {
            int seat = trace_int(line, "turn_seat");
            int menu = trace_int(line, "menu_index");
            bool aims = menu == 0 || menu == 1 || menu == 4 || menu == 5;
            // a cell is picked on its fixed frame, a skill that needs none ends
            // by itself, and otherwise the clock ran out: only for a seat that
            // had nothing to choose
            bool picked = timer == (skill_active == 0 ? 180 : 240) && (skill_active == 0 || aims);
            bool timed_out = timer == 61 && trace_int(line, "turn_clock") == 11;
            if (picked) placements++;
            else if (timed_out && (skill_active == 0 || aims))
                EXPECT_EQ(trace_seat(line, seat, "can_move"), 0) << "seat " << seat << " could move, frame "
                                                                 << trace_int(line, "frame");
            else if (skill_active == 0 || aims)
                ADD_FAILURE() << "seat " << seat << " ended a turn at " << timer;
        }
        if (phase == 5 && previous_phase == 4) {
            ended_at = trace_int(line, "frame");
            winner = trace_int(line, "turn_seat");
        }
        previous_phase = phase;
        previous_skill = skill_active;
    }
    EXPECT_GT(placements, 20);
    EXPECT_GT(skills, 0) << "nobody used a skill in a whole match";
    ASSERT_GT(ended_at, 0) << "the match never reached its result";
    EXPECT_GE(winner, 0);
    EXPECT_LE(winner, 3);
    EXPECT_EQ(trace_int(r.trace.back(), "scene"), 7) << "the program did not leave by the Title";
    std::string stored = read_file(dir + "/save.dat");
    ASSERT_EQ(stored.size(), 64u);
    EXPECT_EQ(stored[0], 6);
    struct stat written;
    ASSERT_EQ(stat((dir + "/save.dat").c_str(), &written), 0);
    EXPECT_GT(written.st_mtime, 1000) << "save.dat was not written";
}
