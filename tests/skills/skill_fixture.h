// SPDX-License-Identifier: GPL-3.0-or-later
// Set-up for the skill tests: a match of keyboard seats in a known state,
// boards drawn as text, the data set's sound effects loaded so the sounds a
// frame starts can be read back, and a frame driver that keeps a trace.
#pragma once
#include "match/rules/match_model.h"
#include <initializer_list>
#include <string>
#include <vector>

// Rows top to bottom, one character a cell: '.' empty, '0'..'3' a stone of
// that side owner, 'a'..'d' a block of side owner 0..3, 'n' the neutral stone.
void draw_board(Board& cells, const char* const rows[BOARD_SIZE]);
// The board as the same rows, for comparisons that print readably.
std::vector<std::string> board_rows(const Board& cells);
std::vector<std::string> rows_of(const char* const rows[BOARD_SIZE]);

// Picture handles the tests can tell apart: cell c of a sheet is HANDLE + c.
constexpr int ITEM_HANDLE = 100;
constexpr int BOMB_HANDLE = 200;
constexpr int SKIP_HANDLE = 300;

// A fresh match of `seat_count` keyboard seats with colours 1..n, hp 100,
// charge 0, empty board, effect pool cleared, seat 0 to move (phase 1).
void start_match(int seat_count);

// One frame as the Match scene runs it: the timer steps, the phase's step,
// then the effect pass. Keys listed are pressed this frame.
struct FrameRecord {
    int timer;      // scene_timer of the frame
    int phase;      // match_phase after it
    std::vector<std::string> sounds;
    std::vector<std::string> board_before;
    std::vector<std::string> board;
};
FrameRecord run_frame(std::initializer_list<int> pressed = {});

// Phase 1 for the seat to move, then `skill` used as the X key uses it (the
// seat is given the charge it costs). The skill turn starts on the next frame.
void use_skill(int skill);
// Frames until scene_timer reaches `timer` in the skill turn (phase 2); the
// record of that last frame.
FrameRecord run_until_timer(int timer);
// Frames until the turn has been handed over (phase 1) or the match ended
// (phase 4), at most `limit`; the trace of every frame run.
std::vector<FrameRecord> run_to_hand_over(int limit = 800);

// The phase-2 timers on which the board changed, and on which `sound` started.
std::vector<int> board_change_timers(const std::vector<FrameRecord>& trace);
std::vector<int> sound_timers(const std::vector<FrameRecord>& trace, const std::string& sound);
// The phase-2 frame on which the script ended (match_phase 3), or -1.
int end_timer(const std::vector<FrameRecord>& trace);

int live_effects_of_kind(int kind);
