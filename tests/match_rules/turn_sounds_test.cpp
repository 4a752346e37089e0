// SPDX-License-Identifier: GPL-3.0-or-later
// The sounds of a turn, in the order they start, read back from the sound log
// with the effects of the built data set loaded.
#include "match/rules/placement.h"
#include "match/rules/turn_flow.h"
#include "match_fixture.h"
#include "platform/platform.h"
#include "platform/sound_log.h"
#include "shell/assets.h"
#include "shell/input.h"
#include "shell/shell_state.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Loaded once per process; start_match clears the handles, so they are put back each time.
Sounds loaded_sounds() {
    static Sounds sounds = [] {
        Sounds s;
        auto load = [](const char* stem) {
            std::string path = data_dir() + "/data/se/" + stem + ".ogg";
            return load_sound(path.c_str(), 3, -1);
        };
        s.set = load("set");
        s.change = load("change");
        s.select = load("select");
        s.time = load("time");
        s.skill = load("skill");
        s.start = load("start");
        s.black = load("black");
        s.magic = load("magic");
        return s;
    }();
    return sounds;
}

class TurnSounds : public ::testing::Test {
protected:
    void SetUp() override {
        start_match(2);
        const char* const rows[BOARD_SIZE] = {
            "........", "........", "........", "...01...", "...10...", "........", "........", "........",
        };
        draw_board(board, rows);
        Sounds s = loaded_sounds();
        for (int handle : {s.set, s.change, s.select, s.time, s.skill, s.start, s.black, s.magic})
            ASSERT_GE(handle, 0) << "the data set's sound effects are missing";
        se.set = s.set;
        se.change = s.change;
        se.select = s.select;
        se.time = s.time;
        se.skill = s.skill;
        se.start = s.start;
        se.black = s.black;
        se.magic = s.magic;
        sounds_started_clear();
    }
};

// The sounds started since the last call.
std::vector<std::string> heard() {
    std::vector<std::string> names;
    for (int i = 0; i < sounds_started_count(); i++) names.push_back(sounds_started_name(i));
    sounds_started_clear();
    return names;
}

using Names = std::vector<std::string>;

}  // namespace

TEST_F(TurnSounds, APlacementSoundsSetThenOneChangePerTurnedStone) {
    const char* const rows[BOARD_SIZE] = {
        ".1n0....", "........", "........", "........", "........", "........", "........", "........",
    };
    draw_board(board, rows);
    stone_owner = turn_seat = current_seat = 0;
    cursor_col = cursor_row = 0;
    place_stone();
    EXPECT_EQ(heard(), (Names{"set", "change", "change"}));
}

TEST_F(TurnSounds, KeysAndTheClockOfAHumanTurn) {
    run_frame();
    run_frame({KEY_UP});
    run_frame({KEY_Z});   // (3, 2) is not marked
    run_frame({KEY_C});
    EXPECT_EQ(heard(), (Names{"select", "select", "select"}));
    run_frames(60 * 3 - 3);   // count 3
    EXPECT_EQ(heard(), Names{});
    run_frame({KEY_LCTRL});
    EXPECT_EQ(heard(), Names{"time"});
    run_frames(59);   // the count steps to 11 and the turn is up
    EXPECT_EQ(heard(), Names{"time"});
}

TEST_F(TurnSounds, ATurnLeftAloneTicksAtCountsEightToEleven) {
    run_frame();
    run_frames(7 * 60);
    EXPECT_EQ(heard(), Names{});
    run_frames(4 * 60);
    EXPECT_EQ(heard(), (Names{"time", "time", "time", "time"}));
    EXPECT_EQ(match_phase, 3);
}

TEST_F(TurnSounds, SkillAndBombSoundsAndTheEndOfTheMatch) {
    seats[0].charge = 5;
    run_frame();
    run_frame({KEY_X});
    EXPECT_EQ(heard(), Names{"skill"});
    run_frames(60);
    run_frame({KEY_RIGHT});   // (4, 3), seat 1's stone
    run_frame({KEY_Z});
    heard();
    run_frame();
    EXPECT_EQ(heard(), (Names{"change", "black"}));   // the removal, then the blast
    // seat 1's last stone goes too, so at the hand-over every piece is seat 0's
    board[3][4] = 0;
    run_frames(60);
    EXPECT_EQ(heard(), Names{"start"});
    EXPECT_EQ(match_phase, 4);
}
