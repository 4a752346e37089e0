// SPDX-License-Identifier: GPL-3.0-or-later
// The keys a new player presses first: Enter and Space choose like Z (but
// not with Alt, whose Enter switches full screen), Esc goes back in the
// menus and resumes from the pause while it still pauses a match; records
// keep the keys as the game took them, and an older record replays with the
// rule it was made with.
#include "menu_runs.h"
#include <algorithm>
#include <gtest/gtest.h>

namespace {

bool has_sound(const std::string& line, const std::string& name) {
    auto sounds = trace_sounds(line);
    return std::count(sounds.begin(), sounds.end(), name) > 0;
}

constexpr int MATCH_SET_UP = FADE_OUT_FRAMES + FADE_IN_FRAMES - 1;

TEST(FirstKeys, EnterSpaceAndEscActInTheMenus) {
    struct Case {
        const char* what;
        int entry;            // Title entry to open first, -1 for the Title itself
        const char* keys;     // pressed on the first frame the scene takes input
        int menu_index, fading_out;
        const char* sound;
    };
    const Case cases[] = {
        {"Enter on the Title", -1, "0x1C", 0, 1, "enter"},
        {"keypad Enter on the Title", -1, "0x9C", 0, 1, "enter"},
        {"Space on the Title", -1, "0x39", 0, 1, "enter"},
        {"Esc on the Title", -1, "ESC", 5, 0, "select"},
        {"Alt+Space on the Title", -1, "LALT 0x39", 0, 0, ""},
        {"Enter in the set-up", 1, "0x1C", 1, 0, "enter"},
        {"Esc in the set-up", 1, "ESC", -1, 1, "select"},
        {"Esc in Records", 2, "ESC", 3, 0, "select"},
        {"Esc in the music room", 3, "ESC", 6, 0, "select"},
        {"Esc in Options", 4, "ESC", 3, 0, "select"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script;
        int ready = c.entry < 0 ? TITLE_READY : enter_from_title(script, c.entry);
        script += std::to_string(ready) + " " + c.keys + "\n";
        MenuRun run = run_menus("first_keys", script, ready + 1);
        const std::string& line = run.at(ready);
        EXPECT_EQ(trace_int(line, "menu_index"), c.menu_index);
        EXPECT_EQ(trace_int(line, "fading_out"), c.fading_out);
        if (*c.sound) EXPECT_TRUE(has_sound(line, c.sound));
        else EXPECT_FALSE(has_sound(line, "select") || has_sound(line, "enter"));
    }
}

// Alt+Enter belongs to the window: its Enter chooses nothing, also while it is
// held on after Alt is let go; a fresh Enter chooses again.
TEST(FirstKeys, AltEnterPressesNoZ) {
    std::string script = std::to_string(TITLE_READY) + "-" + std::to_string(TITLE_READY + 4) + " LALT 0x1C\n" +
                         std::to_string(TITLE_READY + 5) + "-" + std::to_string(TITLE_READY + 9) + " 0x1C\n" +
                         std::to_string(TITLE_READY + 12) + " 0x1C\n";
    MenuRun run = run_menus("alt_enter", script, TITLE_READY + 13);
    for (int f = TITLE_READY; f <= TITLE_READY + 11; f++) {
        EXPECT_EQ(trace_int(run.at(f), "fading_out"), 0) << "frame " << f;
        EXPECT_FALSE(has_sound(run.at(f), "enter")) << "frame " << f;
    }
    EXPECT_EQ(trace_int(run.at(TITLE_READY + 12), "fading_out"), 1);
}

// A match's Esc pauses; in the pause Esc resumes (the press that opened it
// does not), and the match's clock stood still meanwhile.
TEST(FirstKeys, EscPausesAMatchAndResumesFromThePause) {
    std::string script;
    int ready = enter_from_title(script, 1);
    int leave = add_steps(script, ready, KeySteps(9, "Z")) - 2;
    int esc = leave + MATCH_SET_UP + 100;
    script += std::to_string(esc) + "-" + std::to_string(esc + 3) + " ESC\n";   // held: one press
    add_steps(script, esc + 6, {"DOWN", "ESC"});
    MenuRun run = run_menus("esc_resumes", script, esc + 10);
    int timer = trace_int(run.at(esc - 1), "scene_timer");
    for (int f = esc; f <= esc + 7; f++) {
        EXPECT_EQ(trace_int(run.at(f), "scene"), 11) << "frame " << f;
        EXPECT_EQ(trace_int(run.at(f), "scene_timer"), timer) << "frame " << f;
    }
    EXPECT_EQ(trace_int(run.at(esc + 6), "pause_choice"), 1);
    const std::string& resumed = run.at(esc + 8);
    EXPECT_EQ(trace_int(resumed, "scene"), 10) << "Esc resumes whichever choice is lit";
    EXPECT_TRUE(has_sound(resumed, "enter"));
    EXPECT_EQ(trace_int(run.at(esc + 9), "scene_timer"), timer + 1);
}

const std::string RECORD_HEAD = "# Velmora record: the keys down in each frame; replay with --replay\n";

// A record holds Enter as the Z the game took; an older record replays its
// Esc and Enter as that version read them: neither did anything in a menu.
TEST(FirstKeys, RecordsKeepTheKeyRuleTheyWereMadeWith) {
    std::string dir = menu_dir("record_key_rule");
    std::string keys = std::to_string(TITLE_READY) + " ESC\n" + std::to_string(TITLE_READY + 2) + " 0x1C\n";
    write_file(dir + "/keys.txt", keys);
    RunResult made = run_headless_game("--dir '" + dir + "' --keys '" + dir + "/keys.txt' --frames " +
                                       std::to_string(TITLE_READY + 3) + " --record '" + dir + "/new.rec'");
    ASSERT_EQ(made.status, 0) << made.errors;
    std::string record = read_file(dir + "/new.rec");
    EXPECT_NE(record.find("\n" + std::to_string(TITLE_READY + 2) + " Z\n"), std::string::npos) << record;
    EXPECT_EQ(record.find("0x1C"), std::string::npos) << record;

    struct Case {
        const char* version;
        int menu_index, fading_out;
    };
    const Case cases[] = {{"1.0.0", 0, 0}, {"0.9.12", 0, 0}, {"1.1.0", 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        write_file(dir + "/old.rec", RECORD_HEAD + "# version " + c.version +
                                         "\n# config.dat absent\n# save.dat absent\n" + keys + "# end " +
                                         std::to_string(TITLE_READY + 3) + "\n");
        RunResult replayed = run_headless_game("--dir '" + dir + "' --replay '" + dir + "/old.rec'");
        ASSERT_EQ(replayed.status, 0) << replayed.errors;
        ASSERT_GE(replayed.trace.size(), (size_t)TITLE_READY + 3);
        const std::string& esc = replayed.trace[TITLE_READY - 1];
        const std::string& enter = replayed.trace[TITLE_READY + 1];
        EXPECT_EQ(trace_int(esc, "menu_index"), c.menu_index);
        EXPECT_EQ(trace_int(enter, "fading_out"), c.fading_out) << "a recorded Enter is not a Z";
    }
}

}  // namespace
