// SPDX-License-Identifier: GPL-3.0-or-later
// Options: the held-key repeat, the volumes heard at once, the ready tick,
// and config.dat written on leaving.
#include "menu_runs.h"
#include <algorithm>
#include <gtest/gtest.h>

static int count_of(const std::string& line, const std::string& name) {
    auto sounds = trace_sounds(line);
    return (int)std::count(sounds.begin(), sounds.end(), name);
}

TEST(Options, HeldRightRepeatsAfterASecondAndStopsAt100) {
    std::string script;
    int ready = enter_from_title(script, 4);
    script += std::to_string(ready) + " DOWN\n";
    int first = ready + 2, last = first + 119;   // Right held for 120 frames
    script += std::to_string(first) + "-" + std::to_string(last) + " RIGHT\n";
    MenuRun run = run_menus("options_repeat", script, last + 2);
    int volume = 40;   // the default without config.dat
    for (int held = 1; held <= 120; held++) {
        const std::string& line = run.at(first + held - 1);
        bool acts = held == 1 || held > 60;
        bool changes = acts && volume < 100;
        if (changes) volume++;
        ASSERT_EQ(trace_int(line, "bgm_volume"), volume) << "held " << held;
        EXPECT_EQ(count_of(line, "select"), changes ? 1 : 0) << "held " << held;
    }
    EXPECT_EQ(volume, 100);
    EXPECT_EQ(trace_int(run.at(last + 1), "bgm_volume"), 100);
}

TEST(Options, LeavingWritesTheTwelveByteSettingsFile) {
    struct Case { const char* name; std::string before; };
    const Case cases[] = {
        {"none", ""},
        {"long", save_bytes({0, 70, 80, 5, 6})},   // whatever it held, twelve bytes after
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script;
        int ready = enter_from_title(script, 4);
        // window mode on, effects down by 3, then X and Z on the leaving entry
        int z = add_steps(script, ready, {"RIGHT", "DOWN", "DOWN", "LEFT", "LEFT", "LEFT", "X", "Z"}) - 2;
        std::string dir = menu_dir(std::string("options_file_") + c.name);
        if (!c.before.empty()) write_file(dir + "/config.dat", c.before);
        MenuRun run = run_in(dir, script, z + FADE_OUT_FRAMES + 1);
        int bgm = trace_int(run.at(ready), "bgm_volume"), se = trace_int(run.at(ready), "se_volume");
        EXPECT_EQ(trace_int(run.at(ready), "windowed"), 1);
        EXPECT_EQ(trace_int(run.at(z), "se_volume"), se - 3);
        EXPECT_EQ(trace_int(run.at(z + FADE_OUT_FRAMES), "scene"), 1);
        std::string file = read_file(dir + "/config.dat");
        ASSERT_EQ(file.size(), 12u);
        EXPECT_EQ(le_ints(file), (std::vector<int>{1, bgm, se - 3}));
    }
}

TEST(Options, TheEffectsRowTicksOnceASecond) {
    std::string script;
    int ready = enter_from_title(script, 4);
    add_steps(script, ready, {"DOWN", "DOWN"});
    int from = ready + 2, to = from + 150;
    MenuRun run = run_menus("options_ready_tick", script, to + 1);
    int ticks = 0;
    for (int f = from; f <= to; f++) {
        const std::string& line = run.at(f);
        bool due = trace_int(line, "scene_timer") % 60 == 0;
        EXPECT_EQ(count_of(line, "ready"), due ? 1 : 0) << "frame " << f;
        ticks += due;
    }
    EXPECT_GE(ticks, 2);
}

TEST(Options, MusicVolumeIsHeardAtOnce) {
    // Left held on the music row until 0: music 0 falls silent while the screen shows
    std::string script;
    int ready = enter_from_title(script, 4);
    script += std::to_string(ready) + " DOWN\n";
    int first = ready + 2, last = first + 120;
    script += std::to_string(first) + "-" + std::to_string(last) + " LEFT\n";
    MenuRun run = run_menus("options_music_volume", script, last + 60, {}, "--audio-out {dir}/sound.wav");
    EXPECT_EQ(trace_int(run.at(last), "bgm_volume"), 0);
    std::vector<double> loudness = frame_loudness(run.dir + "/sound.wav");
    ASSERT_GE((int)loudness.size(), last + 60);
    EXPECT_GT(loudness[ready - 1], 0);
    for (int f = last + 30; f <= last + 60; f++) EXPECT_EQ(loudness[f - 1], 0) << "frame " << f;
}
