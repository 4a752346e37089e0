// SPDX-License-Identifier: GPL-3.0-or-later
// The state of a match: board, seats, sides and the match-wide values.
// Declared here, defined once in match_model.cpp.
#pragma once

constexpr int BOARD_SIZE = 8;
constexpr int EMPTY_CELL = -1;
constexpr int BLOCK_OFFSET = 4;
constexpr int NEUTRAL_STONE = 8;
constexpr int SEAT_COUNT = 4;
constexpr int SKILL_COUNT = 30;

// Turn timing, in frames or clock counts.
constexpr int CLOCK_STEP = 60;
constexpr int CLOCK_LIMIT = 10;
constexpr int SKILL_START = 60;
constexpr int RESOLVE_WAIT = 60;

struct SeatRecord {
    int is_cpu;
    int colour;
    int character;
    int hp;
    int charge;
    int can_move;
    int ally_a;
    int ally_b;
    int double_move_count;
    int stone_count;
};

// A board value: column-major, board[col][row] at position col * 8 + row.
using Board = int[BOARD_SIZE][BOARD_SIZE];

// Everything a match changes, in one record so an online game can save it and
// go back to it in one copy. The names the rules use are bound to its fields.
struct MatchState {
    Board board;
    Board move_marks;
    Board cpu_scores;
    SeatRecord seats[SEAT_COUNT];
    int human_count, cpu_count, cpu_level;
    int current_seat, turn_seat, stone_owner;
    int cursor_col, cursor_row;
    int skill_active;
    int skip_next;
    int turn_clock;
    int cpu_use_skill;
    int reset_skill_used;
    int skill_work_a, skill_work_b;
    int story_mode, story_chapter;
    int stage;          // free battle background 0..2
    int match_music;    // free battle music 0..5, 6 none
    int match_phase;    // 0 countdown, 1 set-up, 2 play, 3 resolution, 4 end, 5 leaving
    int talk_step;
    int talk_speaker;
    int bg_overlay_alpha;
};
extern MatchState match_state;

inline constexpr Board& board = match_state.board;
inline constexpr Board& move_marks = match_state.move_marks;
inline constexpr Board& cpu_scores = match_state.cpu_scores;
inline constexpr SeatRecord (&seats)[SEAT_COUNT] = match_state.seats;
inline constexpr int& human_count = match_state.human_count;
inline constexpr int& cpu_count = match_state.cpu_count;
inline constexpr int& cpu_level = match_state.cpu_level;
inline constexpr int& current_seat = match_state.current_seat;
inline constexpr int& turn_seat = match_state.turn_seat;
inline constexpr int& stone_owner = match_state.stone_owner;
inline constexpr int& cursor_col = match_state.cursor_col;
inline constexpr int& cursor_row = match_state.cursor_row;
inline constexpr int& skill_active = match_state.skill_active;
inline constexpr int& skip_next = match_state.skip_next;
inline constexpr int& turn_clock = match_state.turn_clock;
inline constexpr int& cpu_use_skill = match_state.cpu_use_skill;
inline constexpr int& reset_skill_used = match_state.reset_skill_used;
inline constexpr int& skill_work_a = match_state.skill_work_a;
inline constexpr int& skill_work_b = match_state.skill_work_b;
inline constexpr int& story_mode = match_state.story_mode;
inline constexpr int& story_chapter = match_state.story_chapter;
inline constexpr int& stage = match_state.stage;
inline constexpr int& match_music = match_state.match_music;
inline constexpr int& match_phase = match_state.match_phase;
inline constexpr int& talk_step = match_state.talk_step;
inline constexpr int& talk_speaker = match_state.talk_speaker;
inline constexpr int& bg_overlay_alpha = match_state.bg_overlay_alpha;

extern int skill_cost[SKILL_COUNT];

// First and last skill of each character.
constexpr int CHARACTER_SKILLS[7][2] = {
    {0, 1}, {2, 4}, {5, 8}, {9, 13}, {14, 20}, {21, 24}, {25, 29},
};

// Seat panel points, where the skills put their marks.
constexpr int PANEL_POINT[SEAT_COUNT][2] = {{60, 110}, {580, 110}, {60, 370}, {580, 370}};

// Story chapters 1..6: opponent colour, computer level, stage picture 0..2, match music.
struct ChapterSetting { int colour, cpu_level, stage, music; };
constexpr ChapterSetting CHAPTERS[7] = {
    {0, 0, 0, 0},   // 0: the opening, no match
    {2, 2, 0, 1}, {4, 1, 0, 1}, {5, 2, 0, 1},
    {7, 3, 1, 2}, {3, 4, 1, 2}, {6, 4, 2, 3},
};

inline int seats_in_play() { return human_count + cpu_count; }
inline int cell_centre_x(int col) { return 208 + 32 * col; }
inline int cell_centre_y(int row) { return 128 + 32 * row; }

// The lowest seat index among seats 0..n-1 with the colour of `seat`.
int side_owner(int seat);

// Start-up values: board empty, every seat and value 0, the skill costs.
void reset_match_model();

// The two-seat starting centre: seat 0 on one diagonal, seat 1 on the other.
void set_two_seat_centre();
