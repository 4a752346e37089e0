// SPDX-License-Identifier: GPL-3.0-or-later
// The pause over a running match, and a whole free battle of two keyboard
// seats from the Title through the match and back.
#include "menu_runs.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

int count_of(const std::string& line, const std::string& name) {
    auto sounds = trace_sounds(line);
    return (int)std::count(sounds.begin(), sounds.end(), name);
}

bool has_sound(const std::string& line, const std::string& name) { return count_of(line, name) > 0; }

bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Frames from the key that leaves the set-up until the match has faded in
// and set itself up (its countdown starts on that frame).
constexpr int MATCH_SET_UP = FADE_OUT_FRAMES + FADE_IN_FRAMES - 1;

// From the Title into a match with the default seats (one human, one
// computer); returns the frame on which the set-up was left.
int start_default_match(std::string& script, int title_ready) {
    int ready = add_steps(script, title_ready, title_entry(1)) - 2 + NEXT_SCENE_READY;
    return add_steps(script, ready, KeySteps(9, "Z")) - 2;
}

}  // namespace

TEST(Pause, FreezesTheMatchAndResumesWhereItStood) {
    std::string script;
    int leave = start_default_match(script, TITLE_READY);
    int esc = leave + MATCH_SET_UP + 100;   // during the countdown
    add_steps(script, esc, {"ESC", "UP DOWN", "LEFT", "Z"});
    MenuRun run = run_menus("pause_resume", script, esc + 10);

    const std::string& before = run.at(esc - 1);
    ASSERT_EQ(trace_int(before, "scene"), 10);
    ASSERT_EQ(trace_int(before, "fade"), 255);
    int timer = trace_int(before, "scene_timer"), phase = trace_int(before, "match_phase");

    struct Step { int frame; int scene; int choice; int selects; };
    const Step steps[] = {
        {esc, 11, 0, 0},
        {esc + 2, 11, 1, 1},   // two arrows in one frame toggle once
        {esc + 4, 11, 0, 1},
        {esc + 6, 10, 0, 0},   // Z on resume
    };
    for (const Step& s : steps) {
        const std::string& line = run.at(s.frame);
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        EXPECT_EQ(trace_int(line, "scene"), s.scene);
        EXPECT_EQ(trace_int(line, "pause_choice"), s.choice);
        EXPECT_EQ(count_of(line, "select"), s.selects);
    }
    for (int f = esc; f <= esc + 6; f++) {
        EXPECT_EQ(trace_int(run.at(f), "scene_timer"), timer) << "frame " << f;
        EXPECT_EQ(trace_int(run.at(f), "match_phase"), phase) << "frame " << f;
    }
    // the match step after the pause sees the value it saw on the Esc frame
    EXPECT_EQ(trace_int(run.at(esc + 7), "scene_timer"), timer + 1);
    EXPECT_EQ(trace_int(run.at(esc + 7), "scene"), 10);
}

TEST(Pause, AbandonLeavesForTheTitleAndTheNextPauseKeepsTheChoice) {
    std::string script;
    int leave = start_default_match(script, TITLE_READY);
    int esc = leave + MATCH_SET_UP + 300;   // in play
    int z = add_steps(script, esc, {"ESC", "X", "Z"}) - 2;
    int title_ready = z + FADE_IN_FRAMES;
    int leave_again = start_default_match(script, title_ready);
    int esc_again = leave_again + MATCH_SET_UP + 20;
    script += std::to_string(esc_again) + " ESC\n";
    MenuRun run = run_menus("pause_abandon", script, esc_again + 1);

    EXPECT_EQ(trace_int(run.at(esc + 2), "pause_choice"), 1);   // X moves to the title choice
    EXPECT_EQ(trace_int(run.at(esc + 2), "scene"), 11);
    const std::string& abandoned = run.at(z);
    EXPECT_EQ(trace_int(abandoned, "scene"), 1);
    EXPECT_EQ(trace_int(abandoned, "fade"), 0);
    EXPECT_EQ(trace_int(abandoned, "match_phase"), 0);
    EXPECT_EQ(trace_int(abandoned, "live_effects"), 0);
    EXPECT_TRUE(has_sound(abandoned, "enter"));
    // the Title fades in afresh and starts its music again
    EXPECT_TRUE(has_sound(run.at(title_ready), "bgm0"));
    EXPECT_EQ(trace_int(run.at(title_ready), "human_count"), 1);

    const std::string& paused_again = run.at(esc_again);
    EXPECT_EQ(trace_int(paused_again, "scene"), 11);
    EXPECT_EQ(trace_int(paused_again, "pause_choice"), 1);
    // an abandoned match is not counted: nothing was saved
    EXPECT_FALSE(file_exists(run.dir + "/save.dat"));
}

TEST(FreeBattleMatch, TwoKeyboardSeatsPlayToTheResultAndBack) {
    std::string script;
    int ready = add_steps(script, TITLE_READY, title_entry(1)) - 2 + NEXT_SCENE_READY;
    // two humans, no computer, then forward past the last seat
    KeySteps setup = {"RIGHT", "DOWN", "LEFT"};
    setup.resize(setup.size() + 8, "Z");
    int leave = add_steps(script, ready, setup) - 2;
    int play_from = leave + MATCH_SET_UP + 1;
    constexpr int PLAY_FRAMES = 16000;
    // Ctrl on alternate frames hurries every turn; Z now and then passes the
    // result. Up goes down with every Z: in the match it only moves the
    // cursor, and on the Title it turns that Z into Exit, so the run ends with
    // this one match and nothing after it can store save.dat
    for (int f = play_from; f < play_from + PLAY_FRAMES; f += 2) {
        script += std::to_string(f) + " LCTRL\n";
        if ((f - play_from) % 8 == 4) script += std::to_string(f + 1) + " UP Z\n";
    }
    MenuRun run = run_menus("free_battle_match", script, play_from + PLAY_FRAMES);

    const std::string& first_match = run.at(leave + FADE_OUT_FRAMES);
    EXPECT_EQ(trace_int(first_match, "scene"), 10);
    EXPECT_EQ(trace_int(first_match, "human_count"), 2);
    EXPECT_EQ(trace_int(first_match, "cpu_count"), 0);

    int result_frame = 0, back_frame = 0, matches = 0;
    for (size_t i = 1; i < run.result.trace.size(); i++) {
        const std::string& line = run.result.trace[i];
        int before = trace_int(run.result.trace[i - 1], "scene"), now = trace_int(line, "scene");
        if (now == 10 && before != 10 && before != 11) matches++;
        if (!result_frame && trace_int(line, "match_phase") == 4) result_frame = trace_int(line, "frame");
        if (!back_frame && before == 10 && now == 1) back_frame = trace_int(line, "frame");
    }
    ASSERT_GT(result_frame, 0) << "the match never ended";
    ASSERT_GT(back_frame, result_frame) << "the match never returned to the Title";
    EXPECT_EQ(matches, 1);
    EXPECT_EQ(trace_int(run.result.trace.back(), "scene"), 7) << "the run did not end by the Title's Exit";
    const std::string& back = run.at(back_frame);
    EXPECT_EQ(trace_int(back, "fade"), 0);
    EXPECT_EQ(trace_int(back, "live_effects"), 0);
    std::string saved = read_file(run.dir + "/save.dat");
    EXPECT_EQ(saved.size(), 64u);
    EXPECT_EQ(le_ints(saved), trace_ints(back, "save_data"));
    // the Title resets the set-up again once it has faded in
    EXPECT_EQ(trace_int(run.at(back_frame + FADE_IN_FRAMES), "human_count"), 1);
}
