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

extern Board board;
extern Board move_marks;
extern Board cpu_scores;
extern SeatRecord seats[SEAT_COUNT];

extern int human_count, cpu_count, cpu_level;
extern int current_seat, turn_seat, stone_owner;
extern int cursor_col, cursor_row;
extern int skill_active;
extern int skip_next;
extern int turn_clock;
extern int cpu_use_skill;
extern int reset_skill_used;
extern int skill_work_a, skill_work_b;
extern int story_mode, story_chapter;
extern int stage;          // free battle background 0..2
extern int match_music;    // free battle music 0..5, 6 none
extern int match_phase;    // 0 countdown, 1 set-up, 2 play, 3 resolution, 4 end, 5 leaving
extern int talk_step;
extern int talk_speaker;
extern int bg_overlay_alpha;
extern double shake_x, shake_y;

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
