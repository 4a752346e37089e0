#include "match/rules/match_model.h"
#include <cstring>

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
int stage;
int match_music;
int match_phase;
int talk_step;
int talk_speaker;
int bg_overlay_alpha;
double shake_x, shake_y;

int skill_cost[SKILL_COUNT];

static constexpr int SKILL_COSTS[SKILL_COUNT] = {
    5, 10, 5, 0, 10, 5, 5, 10, 20, 10, 5, 15, 20, 30, 5,
    5, 5, 5, 20, 10, 30, 15, 15, 15, 15, 5, 10, 15, 10, 30,
};

int side_owner(int seat) {
    int n = seats_in_play();
    for (int i = 0; i < n; i++)
        if (seats[i].colour == seats[seat].colour) return i;
    return seat;
}

void reset_match_model() {
    for (auto& column : board)
        for (int& cell : column) cell = EMPTY_CELL;
    memset(move_marks, 0, sizeof move_marks);
    memset(cpu_scores, 0, sizeof cpu_scores);
    memset(seats, 0, sizeof seats);
    memcpy(skill_cost, SKILL_COSTS, sizeof skill_cost);
    human_count = cpu_count = cpu_level = 0;
    current_seat = turn_seat = stone_owner = 0;
    cursor_col = cursor_row = 0;
    skill_active = skip_next = turn_clock = cpu_use_skill = reset_skill_used = 0;
    skill_work_a = skill_work_b = 0;
    story_mode = story_chapter = stage = match_music = match_phase = 0;
    talk_step = talk_speaker = bg_overlay_alpha = 0;
    shake_x = shake_y = 0;
}

void set_two_seat_centre() {
    board[3][3] = 0;
    board[4][4] = 0;
    board[4][3] = 1;
    board[3][4] = 1;
}
