// SPDX-License-Identifier: GPL-3.0-or-later
// The music room: locked titles, Z revealing and playing a piece, and every
// piece fading out with the screen on leaving.
#include "menu_runs.h"
#include <algorithm>
#include <gtest/gtest.h>

static bool has_sound(const std::string& line, const std::string& name) {
    auto sounds = trace_sounds(line);
    return std::find(sounds.begin(), sounds.end(), name) != sounds.end();
}

// Pixels that differ between two shots, leaving out the title column of the
// rows other than row 3 (they show titles or placeholders by progress).
static int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int count = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            bool other_row = x < 310 && y >= 160 && y < 342 && !(y >= 240 && y < 262);
            if (!other_row && a[y * 640 + x] != b[y * 640 + x]) count++;
        }
    return count;
}

TEST(MusicRoom, ZRevealsALockedPieceWhileItPlays) {
    auto shots = [](const std::string& name, int progress, bool with_z) {
        std::string script;
        int ready = enter_from_title(script, 3);
        add_steps(script, ready, {"DOWN", "DOWN", "DOWN", with_z ? "Z" : "", "DOWN", "UP"});
        std::string extra;
        for (int shot : {5, 7, 11})
            extra += " --shot " + std::to_string(ready + shot) + ":{dir}/" + std::to_string(shot) + ".png";
        MenuRun run = run_menus(name, script, ready + 12, progress_save(progress), extra);
        return std::make_pair(run, ready);
    };
    auto [locked, ready] = shots("music_locked", 0, true);
    auto [open, open_ready] = shots("music_open", 6, false);
    EXPECT_EQ(trace_int(locked.at(ready + 4), "menu_index"), 3);
    EXPECT_TRUE(has_sound(locked.at(ready + 6), "bgm3"));
    EXPECT_FALSE(has_sound(locked.at(ready + 6), "enter"));
    EXPECT_FALSE(has_sound(locked.at(ready + 6), "select"));

    auto before_z = read_shot(locked.dir + "/5.png");
    auto after_z = read_shot(locked.dir + "/7.png");
    auto moved_back = read_shot(locked.dir + "/11.png");
    auto unlocked = read_shot(open.dir + "/5.png");
    EXPECT_GT(differing(before_z, unlocked), 0) << "a locked row shows its placeholder";
    EXPECT_EQ(differing(after_z, unlocked), 0) << "after Z the row shows as if unlocked";
    EXPECT_EQ(differing(moved_back, before_z), 0) << "moving the cursor hides it again";
}

TEST(MusicRoom, LeavingFadesThePlayingPieceOut) {
    std::string script;
    int ready = enter_from_title(script, 3);
    KeySteps keys = {"DOWN", "DOWN", "Z"};
    keys.resize(keys.size() + 40, "");   // let the piece play for a while
    keys.insert(keys.end(), {"X", "Z"});
    int leave = add_steps(script, ready, keys) - 2;
    int switched = leave + FADE_OUT_FRAMES;
    MenuRun run = run_menus("music_leave", script, switched + 40, {}, "--audio-out {dir}/sound.wav");
    EXPECT_TRUE(has_sound(run.at(ready + 4), "bgm2"));
    EXPECT_EQ(trace_int(run.at(switched), "scene"), 1);

    std::vector<double> loudness = frame_loudness(run.dir + "/sound.wav");
    ASSERT_GE((int)loudness.size(), switched + 40);
    auto mean = [&](int from, int to) {
        double sum = 0;
        for (int f = from; f <= to; f++) sum += loudness[f - 1];
        return sum / (to - from + 1);
    };
    double playing = mean(leave - 12, leave), fading_end = mean(switched - 6, switched - 1);
    EXPECT_GT(playing, 0);
    EXPECT_LT(fading_end, playing / 2);
    // stopped once the screen is black, until the Title starts its own music
    // (the enter sound of the leaving key rings on a few frames past the switch)
    for (int f = switched + 12; f <= switched + 40; f++) EXPECT_EQ(loudness[f - 1], 0) << "frame " << f;
}
