// SPDX-License-Identifier: GPL-3.0-or-later
// The assists only draw and sound: a run with them on gives the trace of the
// same run with them off in every field but the sounds; with them, a refused
// placement and a skill the charge cannot pay play the refusal sound, which
// is heard in the mixed sound; Tab flips them in any scene. The switch lives
// in assists.dat, never in config.dat or save.dat.
#include "menu_runs.h"
#include "shell/assists.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

std::string without_sounds(const std::string& line) {
    size_t at = line.find(",\"sounds\":[");
    return at == std::string::npos ? line : line.substr(0, at) + line.substr(line.find(']', at) + 1);
}

std::vector<std::string> sounds_at(const MenuRun& run, int frame) { return trace_sounds(run.at(frame)); }

TEST(Assists, ChangeOnlyTheSoundsOfARunAndSoundTheRefusals) {
    std::string script;
    int ready = enter_from_title(script, 1);
    int leave = add_steps(script, ready, KeySteps(9, "Z")) - 2;
    // the first turn is the keyboard seat's; its cursor starts on a stone
    int z = leave + 360, x = leave + 376, tab = leave + 380, z_again = leave + 390;
    script += std::to_string(z) + " Z\n" + std::to_string(x) + " X\n" + std::to_string(tab) + " TAB\n" +
              std::to_string(z_again) + " Z\n" + std::to_string(leave + 400) + " LCTRL\n";
    int frames = leave + 900;
    // the music silent, so the effects alone are heard
    std::string quiet = std::string("\0\0\0\0\0\0\0\0\x3c\0\0\0", 12);
    std::string off_dir = menu_dir("assists_off"), on_dir = menu_dir("assists_on");
    write_file(off_dir + "/config.dat", quiet);
    write_file(on_dir + "/config.dat", quiet);
    MenuRun off = run_in(off_dir, script, frames, "--audio-out {dir}/off.wav");
    MenuRun on = run_in(on_dir, script, frames, "--assists --audio-out {dir}/on.wav");
    ASSERT_EQ(trace_int(off.at(z), "match_phase"), 2);
    ASSERT_EQ(trace_int(off.at(z), "current_seat"), 0);

    ASSERT_EQ(off.result.trace.size(), on.result.trace.size());
    int differing = 0;
    for (size_t i = 0; i < off.result.trace.size(); i++) {
        EXPECT_EQ(without_sounds(off.result.trace[i]), without_sounds(on.result.trace[i])) << "frame " << i + 1;
        differing += off.result.trace[i] != on.result.trace[i];
    }
    EXPECT_EQ(differing, 3) << "only the three refusals sound otherwise";

    using Sounds = std::vector<std::string>;
    EXPECT_EQ(sounds_at(off, z), Sounds{"select"});
    EXPECT_EQ(sounds_at(on, z), Sounds{"refuse"});
    EXPECT_EQ(sounds_at(off, x), Sounds{}) << "without the assists X without charge stays silent";
    EXPECT_EQ(sounds_at(on, x), Sounds{"refuse"});
    // Tab flipped them: the off run has them now, the on run not
    EXPECT_EQ(sounds_at(off, z_again), Sounds{"refuse"});
    EXPECT_EQ(sounds_at(on, z_again), Sounds{"select"});

    std::vector<double> heard_off = frame_loudness(off_dir + "/off.wav"), heard_on = frame_loudness(on_dir + "/on.wav");
    ASSERT_GT(heard_on.size(), (size_t)x + 6);
    // the start's gong still dies away in both; the refusal rises above it
    double louder = 0;
    for (int f = x; f < x + 6; f++) louder = std::max(louder, heard_on[f - 1] - heard_off[f - 1]);
    EXPECT_GT(louder, 300.0) << "the refusal is heard";
    // assists.dat is the window game's: the runner writes no file for them
    EXPECT_NE(access((on_dir + "/assists.dat").c_str(), F_OK), 0);
    EXPECT_EQ(read_file(on_dir + "/config.dat"), quiet);
}

TEST(Assists, TheSwitchIsKeptInItsOwnFileAndABadFileMeansOn) {
    std::string dir = scratch_dir("assists_file");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    struct Case {
        const char* what;
        std::string bytes;
        bool present, on;
    };
    const Case cases[] = {
        {"no file", "", false, true},
        {"off", std::string("\0\0\0\0", 4), true, false},
        {"on", std::string("\1\0\0\0", 4), true, true},
        {"short", std::string("\0\0", 2), true, true},
        {"too long", std::string("\0\0\0\0\0", 5), true, true},
        {"another value", std::string("\2\0\0\0", 4), true, true},
        {"empty", "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink("assists.dat");
        if (c.present) write_file("assists.dat", c.bytes);
        assists_on = !c.on;
        read_assists();
        EXPECT_EQ(assists_on, c.on);
    }
    // Tab stores the new state whole, beside the other files and apart from them
    write_file("assists.dat", std::string("\1\0\0\0", 4));
    read_assists();
    assists_kept = true;
    toggle_assists();
    assists_kept = false;
    EXPECT_EQ(read_file("assists.dat"), std::string("\0\0\0\0", 4));
    EXPECT_NE(access("config.dat", F_OK), 0);
    EXPECT_NE(access("save.dat", F_OK), 0);
    read_assists();
    EXPECT_FALSE(assists_on);
    assists_on = false;
}

}  // namespace
