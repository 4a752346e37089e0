// SPDX-License-Identifier: GPL-3.0-or-later
// The free-battle set-up: seat counts, characters, colours, leaving, and the
// starting position and side links it hands to the match.
#include "menu_runs.h"
#include <functional>
#include <gtest/gtest.h>

namespace {

using Values = std::vector<int>;
using Reader = std::function<Values(const std::string&)>;
struct Step { const char* keys; Values expected; };

// Runs `steps` from the first frame the set-up takes input, one every other
// frame, and checks what `read` finds in the trace after each.
void check_steps(const std::string& name, const std::vector<Step>& steps, const Reader& read,
                 const std::vector<int>& save = {}) {
    std::string script;
    int ready = enter_from_title(script, 1);
    KeySteps keys;
    for (const Step& s : steps) keys.push_back(s.keys);
    int end = add_steps(script, ready, keys);
    MenuRun run = run_menus(name, script, end, save);
    for (size_t i = 0; i < steps.size(); i++) {
        const std::string& line = run.at(ready + 2 * (int)i);
        SCOPED_TRACE("step " + std::to_string(i) + ": " + steps[i].keys);
        EXPECT_EQ(trace_int(line, "scene"), 3);
        EXPECT_EQ(read(line), steps[i].expected);
    }
}

Values seat_values(const std::string& line, const char* field) {
    Values values;
    for (int s = 0; s < 4; s++) values.push_back(trace_seat(line, s, field));
    return values;
}

Values counts(const std::string& line) { return {trace_int(line, "human_count"), trace_int(line, "cpu_count")}; }

// menu_index, then seat 0's character and colour
Values seat_0(const std::string& line) {
    return {trace_int(line, "menu_index"), trace_seat(line, 0, "character"), trace_seat(line, 0, "colour")};
}

const KeySteps TO_SEAT_0(5, "DOWN");

}  // namespace

TEST(FreeBattle, SeatCountsStayBetweenTwoAndFour) {
    check_steps("free_counts", {
        {"LEFT", {1, 1}},                  // two seats is the least
        {"DOWN", {1, 1}}, {"LEFT", {1, 1}},
        {"UP", {1, 1}}, {"RIGHT", {2, 1}}, {"RIGHT", {3, 1}}, {"RIGHT", {3, 1}},   // four at most
        {"DOWN", {3, 1}}, {"LEFT", {3, 0}}, {"LEFT", {3, 0}},
        {"UP", {3, 0}}, {"RIGHT", {4, 0}},   // four humans, no computer
        {"DOWN", {4, 0}}, {"RIGHT", {4, 0}},
        {"UP", {4, 0}}, {"LEFT", {3, 0}}, {"LEFT", {2, 0}}, {"LEFT", {2, 0}},
        {"DOWN", {2, 0}}, {"RIGHT", {2, 1}}, {"RIGHT", {2, 2}},
        {"UP", {2, 2}}, {"LEFT", {1, 2}}, {"DOWN", {1, 2}}, {"RIGHT", {1, 3}},
        {"UP", {1, 3}}, {"LEFT", {0, 3}}, {"DOWN", {0, 3}}, {"RIGHT", {0, 4}},   // four computers
        {"UP", {0, 4}}, {"RIGHT", {0, 4}}, {"LEFT", {0, 4}},
    }, counts);
}

TEST(FreeBattle, KeyboardSeatsComeFirst) {
    check_steps("free_is_cpu", {
        {"RIGHT", {0, 0, 1, 1}},
        {"DOWN", {0, 0, 1, 1}}, {"LEFT", {0, 0, 1, 1}},
        {"UP", {0, 0, 1, 1}}, {"RIGHT", {0, 0, 0, 1}}, {"RIGHT", {0, 0, 0, 0}},   // four humans
        {"LEFT", {0, 0, 0, 1}}, {"LEFT", {0, 0, 1, 1}},
        {"DOWN", {0, 0, 1, 1}}, {"RIGHT", {0, 0, 1, 1}}, {"RIGHT", {0, 0, 1, 1}},
        {"UP", {0, 0, 1, 1}}, {"LEFT", {0, 1, 1, 1}}, {"DOWN", {0, 1, 1, 1}}, {"RIGHT", {0, 1, 1, 1}},
        {"UP", {0, 1, 1, 1}}, {"LEFT", {1, 1, 1, 1}},   // four computers
    }, [](const std::string& line) { return seat_values(line, "is_cpu"); });
}

TEST(FreeBattle, CharactersFollowTheStoryProgressAndColoursWrap) {
    struct Case { int progress; std::vector<Step> steps; };
    const Case cases[] = {
        // before any story win every character step lands on 0
        {0, {{"RIGHT", {5, 0, 1}}, {"LEFT", {5, 0, 1}}, {"DOWN", {5, 0, 1}},   // to the colour
             {"LEFT", {5, 0, 7}}, {"RIGHT", {5, 0, 1}}, {"RIGHT", {5, 0, 2}}}},
        {2, {{"LEFT", {5, 2, 1}}, {"RIGHT", {5, 0, 1}}, {"RIGHT", {5, 1, 1}}, {"RIGHT", {5, 2, 1}},
             {"RIGHT", {5, 0, 1}}}},
        // a progress beyond the last chapter offers the seven characters only
        {99, {{"LEFT", {5, 6, 1}}, {"RIGHT", {5, 0, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("progress " + std::to_string(c.progress));
        std::vector<Step> steps;
        for (size_t i = 0; i < TO_SEAT_0.size(); i++) steps.push_back({"DOWN", {(int)i + 1, 0, 1}});
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        check_steps("free_characters_" + std::to_string(c.progress), steps, seat_0, progress_save(c.progress));
    }
}

TEST(FreeBattle, BackKeysWalkUpAndLeaveToTheTitle) {
    std::string script;
    int ready = enter_from_title(script, 1);
    KeySteps keys = TO_SEAT_0;
    keys.insert(keys.end(), {"X", "UP", "UP", "UP", "UP", "X"});
    int x_frame = add_steps(script, ready, keys) - 2;
    MenuRun run = run_menus("free_back", script, x_frame + NEXT_SCENE_READY + 1);
    EXPECT_EQ(trace_int(run.at(ready + 8), "menu_index"), 5);       // seat 0, character
    EXPECT_EQ(trace_int(run.at(ready + 10), "menu_index"), 4);      // X on its first column: row 4
    EXPECT_EQ(trace_int(run.at(ready + 18), "menu_index"), 0);
    EXPECT_EQ(trace_int(run.at(x_frame), "fading_out"), 1);
    const std::string& back = run.at(x_frame + FADE_OUT_FRAMES);
    EXPECT_EQ(trace_int(back, "scene"), 1);
    EXPECT_EQ(trace_int(back, "menu_index"), 0);
    // the Title starts its music afresh once it has faded in
    auto sounds = trace_sounds(run.at(x_frame + NEXT_SCENE_READY));
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "bgm0"), sounds.end());
}

TEST(FreeBattle, LeavingForTheMatchSetsTheCentreAndTheSides) {
    struct Case {
        const char* name;
        KeySteps counts;        // on row 0, before walking down
        KeySteps seat_keys;     // from seat 0's character onwards, ending past the last seat
        Values centre;          // (3,3), (4,3), (3,4), (4,4)
        Values ally_a, ally_b;
    };
    const Case cases[] = {
        {"two_seats", {}, KeySteps(4, "Z"), {0, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // seat 1 takes seat 0's colour: all four centre cells are seat 0's
        {"two_shared", {}, {"DOWN", "DOWN", "DOWN", "LEFT", "Z"}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}},
        {"three_seats", {"RIGHT"}, KeySteps(6, "Z"), {4, 5, 6, -1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // seat 2 joins seat 0's side and starts with seat 0's block
        {"three_shared", {"RIGHT"}, {"Z", "Z", "Z", "Z", "Z", "LEFT", "LEFT", "Z"}, {4, 5, 4, -1},
         {2, 0, 0, 0}, {0, 0, 0, 0}},
        {"four_seats", {"RIGHT", "RIGHT"}, KeySteps(8, "Z"), {4, 5, 6, 7}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // one side of four: the first ally goes to ally_a, the last to ally_b
        {"four_one_side", {"RIGHT", "RIGHT"},
         {"Z", "Z", "Z", "LEFT", "Z", "Z", "LEFT", "LEFT", "Z", "Z", "LEFT", "LEFT", "LEFT", "Z"},
         {4, 4, 4, 4}, {1, 2, 1, 1}, {3, 3, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script;
        int ready = enter_from_title(script, 1);
        KeySteps keys = c.counts;
        keys.insert(keys.end(), TO_SEAT_0.begin(), TO_SEAT_0.end());
        keys.insert(keys.end(), c.seat_keys.begin(), c.seat_keys.end());
        int leave = add_steps(script, ready, keys) - 2;
        MenuRun run = run_menus(std::string("free_setup_") + c.name, script, leave + FADE_OUT_FRAMES + 1);
        EXPECT_EQ(trace_int(run.at(leave), "fading_out"), 1);
        EXPECT_EQ(trace_int(run.at(leave + FADE_OUT_FRAMES - 1), "scene"), 3);
        const std::string& match = run.at(leave + FADE_OUT_FRAMES);
        ASSERT_EQ(trace_int(match, "scene"), 10);
        EXPECT_EQ(trace_int(match, "story_mode"), 0);
        Values board = trace_ints(match, "board");
        ASSERT_EQ(board.size(), 64u);
        EXPECT_EQ((Values{board[3 * 8 + 3], board[4 * 8 + 3], board[3 * 8 + 4], board[4 * 8 + 4]}), c.centre);
        int pieces = 0;
        for (int cell : board) pieces += cell != -1;
        EXPECT_EQ(pieces, c.centre[3] == -1 ? 3 : 4);
        int n = trace_int(match, "human_count") + trace_int(match, "cpu_count");
        Values ally_a = seat_values(match, "ally_a"), ally_b = seat_values(match, "ally_b");
        for (int s = 0; s < n; s++) {
            EXPECT_EQ(ally_a[s], c.ally_a[s]) << "seat " << s;
            EXPECT_EQ(ally_b[s], c.ally_b[s]) << "seat " << s;
        }
    }
}
