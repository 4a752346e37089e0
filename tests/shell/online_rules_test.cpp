// SPDX-License-Identifier: GPL-3.0-or-later
// The online game's own rules, frame by frame in this process: who sits
// where as machines come and go, whose keys a frame takes, and the pause.
#include <gtest/gtest.h>
#include "shell/assets.h"
#include "shell/input.h"
#include "shell/online_rules.h"
#include "shell/scenes.h"
#include "shell/shell_state.h"
#include "match/rules/match_model.h"
#include "match/view/effects.h"
#include "menus/menu_state.h"
#include <cstring>

namespace {

constexpr uint16_t Z = 1u << GAME_KEY_Z, X = 1u << GAME_KEY_X, DOWN = 1u << GAME_KEY_DOWN,
                   ESC = 1u << GAME_KEY_ESC, LCTRL = 1u << GAME_KEY_LCTRL;

// The host alone in a set-up that has faded in: one human seat, one computer.
void open_setup() {
    reset_shell_state();
    reset_match_model();
    clear_effects();
    clear_asset_handles();
    start_online_state();
    reset_game_setup(false);
    scene = SCENE_FREE_BATTLE;
    fade = 255;
    menu_index = 0;
}

void frame(uint16_t host, uint16_t guest1 = 0, uint16_t guest2 = 0, OnlineEvent event = {}) {
    FrameInput input{};
    input.keys[0] = host;
    input.keys[1] = guest1;
    input.keys[2] = guest2;
    if (event.kind) {
        event.frame = frame_count + 1;
        input.events[input.event_count++] = event;
    }
    step_online_frame(input);
}

TEST(OnlineRules, MachinesTakeSeatsInTheOrderTheyJoinAndLeaveThemToTheComputer) {
    open_setup();
    ASSERT_EQ(human_count, 1);
    ASSERT_EQ(cpu_count, 1);
    frame(0, 0, 0, {EVENT_JOIN, 0, 1});
    EXPECT_EQ(human_count, 2);
    EXPECT_EQ(cpu_count, 0) << "the joining machine takes the computer's seat";
    EXPECT_EQ(seat_owner_of(1), 1);
    EXPECT_EQ(seats[1].is_cpu, 0);
    cpu_count = 1;
    seats[1].colour = 5;   // the first guest's choice
    frame(0, 0, 0, {EVENT_JOIN, 0, 2});
    EXPECT_EQ(human_count, 3);
    EXPECT_EQ(seat_owner_of(2), 2);

    // in the set-up the seats close up: the second guest moves to seat 1
    frame(0, 0, 0, {EVENT_DEPARTURE, 0, 1});
    EXPECT_EQ(human_count, 2);
    EXPECT_EQ(cpu_count, 1);
    EXPECT_EQ(seat_owner_of(1), 2);
    EXPECT_EQ(seat_owner_of(2), NO_SLOT);
    EXPECT_EQ(seats[2].colour, 5) << "the chair left keeps its choices";
    EXPECT_EQ(seats[2].is_cpu, 1);

    // in a match the seat simply goes to the computer, where it is
    scene = SCENE_MATCH;
    match_phase = 0;
    frame(0, 0, 0, {EVENT_DEPARTURE, 0, 2});
    EXPECT_EQ(seats[1].is_cpu, 1);
    EXPECT_EQ(seat_owner_of(1), NO_SLOT);
    EXPECT_EQ(human_count, 2) << "the match's seats stay where they are";
    EXPECT_FALSE(online_state.member[2]);
}

// The host starts a match against the first guest and hurries its own turns
// with Ctrl; returns once the guest's seat 1 is in play, its turn one frame
// short of `timer`. With `bomb` the guest's first act is the bomb (skill 0 of
// character 0), whose target is a piece.
void play_to_guest_turn(int timer, bool bomb) {
    open_setup();
    frame(0, 0, 0, {EVENT_JOIN, 0, 1});
    menu_index = 5 + seats_in_play();   // past the last seat row: the host's Z starts the match
    frame(0);
    frame(Z);
    for (int f = 0; f < 5000 && !(scene == SCENE_MATCH && match_phase == 2 && current_seat == 1); f++)
        frame(f % 2 ? LCTRL : 0);
    ASSERT_EQ(current_seat, 1) << "the guest's turn never came";
    if (bomb) {
        seats[1].character = 0;
        seats[1].charge = 99;
        frame(0, X);
        ASSERT_EQ(skill_active, 1);
    }
    while (scene_timer < timer - 1 && match_phase == 2) frame(0);
    ASSERT_EQ(scene_timer, timer - 1);
}

// A guest that leaves during its turn: its seat is the computer's from the
// start of that very frame, and the computer plays the turn on its own frames,
// from this turn's cells, whatever frame the seat came to it on.
TEST(OnlineRules, ASeatLeftInItsTurnIsTheComputersFromTheStartOfThatFrame) {
    struct Case {
        const char* when;
        bool bomb;
        int timer;   // the turn's frame the departure comes on
        int pick;    // the frame the computer picks its cell on
    };
    const Case cases[] = {
        {"on the frame the computer scores the cells", false, 60, 180},
        {"between the computer's pruning and its pick", false, 150, 180},
        {"on the frame the computer picks", false, 180, 180},
        {"between the pruning and the pick of a bomb's target", true, 200, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        play_to_guest_turn(c.timer, c.bomb);
        if (HasFatalFailure()) return;
        ASSERT_EQ(seats[1].is_cpu, 0);
        // scores a computer's earlier turn left behind, on a cell not marked now
        Board marks;
        memcpy(marks, move_marks, sizeof marks);
        memset(cpu_scores, 0, sizeof cpu_scores);
        for (int cell = 0; cell < 64; cell++)
            if (marks[cell / 8][cell % 8] == 0) {
                cpu_scores[cell / 8][cell % 8] = 9;
                break;
            }
        frame(0, 0, 0, {EVENT_DEPARTURE, 0, 1});
        EXPECT_EQ(seats[1].is_cpu, 1);
        while (scene_timer < c.pick && match_phase == 2) frame(0);
        EXPECT_EQ(match_phase, 3) << "the computer did not pick on its frame";
        EXPECT_EQ(scene_timer, c.pick);
        ASSERT_TRUE(cursor_col >= 0 && cursor_row >= 0);
        EXPECT_GT(marks[cursor_col][cursor_row], 0) << "picked (" << cursor_col << ", " << cursor_row << ")";
    }
}

TEST(OnlineRules, AKeyHeldWhenControlArrivesCountsOnlyOnceReleased) {
    open_setup();
    frame(0, 0, 0, {EVENT_JOIN, 0, 1});
    // the host steps onto the guest's seat row (row 6) while the guest holds Z
    menu_index = 5;
    menu_state.menu_column = 1;
    frame(Z, Z);
    ASSERT_EQ(menu_index, 6);
    EXPECT_EQ(online_state.control_slot, 1) << "the seat row's owner takes the keys";
    frame(Z, Z);
    frame(0, Z);
    EXPECT_EQ(menu_state.menu_column, 0) << "a Z held since before counts for nothing";
    frame(Z, 0);
    EXPECT_EQ(menu_state.menu_column, 0) << "the host's keys no longer count here";
    frame(0, Z);
    EXPECT_EQ(menu_state.menu_column, 1) << "pressed anew, it counts";
    // past the last seat row a guest's step waits for the host to start
    frame(0, 0);
    frame(0, Z);
    EXPECT_EQ(menu_index, 7);
    EXPECT_EQ(fading_out, 0);
    EXPECT_EQ(online_state.control_slot, HOST_SLOT);
    frame(Z, 0);
    EXPECT_EQ(fading_out, 1) << "the host starts the match";
}

TEST(OnlineRules, EscOnAnyMachinePausesAndThatMachineDrivesThePause) {
    open_setup();
    frame(0, 0, 0, {EVENT_JOIN, 0, 1});
    scene = SCENE_MATCH;
    match_phase = 0;   // the countdown: the host's keys, but anybody's Esc
    frame(0, ESC);
    ASSERT_EQ(scene, SCENE_PAUSE);
    EXPECT_EQ(online_state.pause_owner, 1);
    EXPECT_EQ(online_state.control_slot, 1);
    int choice = pause_choice;
    frame(DOWN, 0);
    EXPECT_EQ(pause_choice, choice) << "the host's arrows do not move the guest's pause";
    frame(0, DOWN);
    EXPECT_EQ(pause_choice, 1 - choice);
    if (pause_choice != 1) {
        frame(0, 0);
        frame(0, DOWN);
    }
    frame(0, 0);
    frame(0, Z);
    EXPECT_EQ(scene, SCENE_MATCH) << "a guest's To Title takes only that guest out";
    EXPECT_FALSE(online_state.member[1]);
    EXPECT_EQ(online_state.left_slot, 1);
    EXPECT_EQ(seats[1].is_cpu, 1);
    EXPECT_TRUE(online_game());

    frame(ESC, 0);
    ASSERT_EQ(scene, SCENE_PAUSE);
    EXPECT_EQ(online_state.pause_owner, HOST_SLOT);
    frame(0, 0);
    frame(Z, 0);   // the pause opens on To Title, where the guest left it
    EXPECT_FALSE(online_game()) << "the host's To Title ends the online game";
    EXPECT_EQ(online_state.game_over, 1);
    EXPECT_EQ(scene, SCENE_TITLE);
}

// Esc goes back in the set-up and resumes the pause only from the machine
// whose keys the frame takes: a guest's Esc while the host chooses does not
// take the host out of the set-up (which would end the game for everyone).
TEST(OnlineRules, OnlyTheChoosingMachinesEscGoesBackOrResumes) {
    open_setup();
    frame(0, 0, 0, {EVENT_JOIN, 0, 1});
    frame(0, ESC);
    EXPECT_EQ(menu_index, 0) << "the guest's Esc on the host's row";
    EXPECT_EQ(fading_out, 0);
    frame(0, 0);
    frame(ESC, 0);
    EXPECT_EQ(fading_out, 1) << "the host's Esc on its first row leaves the set-up";

    open_setup();
    frame(0, 0, 0, {EVENT_JOIN, 0, 1});
    scene = SCENE_MATCH;
    match_phase = 0;
    frame(0, ESC);
    ASSERT_EQ(scene, SCENE_PAUSE);
    frame(0, 0);
    frame(ESC, 0);
    EXPECT_EQ(scene, SCENE_PAUSE) << "the host's Esc in the guest's pause";
    frame(0, 0);
    frame(0, ESC);
    EXPECT_EQ(scene, SCENE_MATCH) << "the guest's Esc resumes the pause it opened";
}

}  // namespace
