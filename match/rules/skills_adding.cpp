// SPDX-License-Identifier: GPL-3.0-or-later
// Skills that add: stones placed or written, charge, and turns taken from the
// next seat or given to the acting one.
#include "match/rules/board_rules.h"
#include "match/rules/placement.h"
#include "match/rules/skill_scripts.h"
#include "match/rules/skills_board.h"
#include "match/rules/turn_flow.h"
#include "match/view/effects.h"
#include "platform/platform.h"
#include "shell/assets.h"
#include "shell/fade.h"
#include <cmath>

// The bomb and the take-over may aim at any piece on the board.
void mark_occupied_cells() {
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++) move_marks[col][row] = board[col][row] >= 0 ? 1 : 0;
    seats[current_seat].can_move = 1;
}

// Skill 2. The turn began on a board with an empty cell (a full board ends
// the match first), so the draws end; the guard only keeps a broken board
// from hanging the game.
void frame_random_stone() {
    if (every(60)) {
        play_effect(se.nekopan);
        int col, row;
        do {
            col = get_random(7);
            row = get_random(7);
        } while (board[col][row] >= 0 && !board_full(board));
        if (board[col][row] < 0) {
            spawn_burst(col, row, pic.neko);
            place_stone_at(col, row);
        }
    }
    if (scene_timer == 120) end_skill();
}

// Skill 3: sleep marks rise from the panel while four charge gems fly to it.
void frame_rest() {
    const int* panel = PANEL_POINT[current_seat];
    if (every(30)) {
        spawn_effect(panel[0], panel[1], 0, 1, pic.sleep, EFFECT_SLEEP_MARK, -0.5 / 180 * M_PI, 0, -M_PI / 2, 0);
        play_effect(se.sleep);
    }
    if (every(20)) send_gem_from(panel[0], panel[1], current_seat, seats[current_seat].colour, false);
    if (scene_timer > 150) end_skill();
}

// Skills 4 and 5: the next seat still standing loses its turn at the
// hand-over; its panel shows the skip mark until then.
static void skip_next_seat(int sound) {
    play_effect(sound);
    skip_next = 1;
    int skipped = next_seat_in_play(current_seat);
    spawn_fading_in(PANEL_POINT[skipped][0], PANEL_POINT[skipped][1], 0, 0, pic.skip, EFFECT_SKIP_MARK);
}
void start_skip_next_seat_nekopan() { skip_next_seat(se.nekopan); }
void start_skip_next_seat_sleep() { skip_next_seat(se.sleep); }

// Skills 6 and 7 work on one of the six inner columns, from the bottom row up.
void start_column_draw_elf() {
    play_effect(se.elf);
    skill_work_a = get_random(5) + 1;
    skill_work_b = BOARD_SIZE - 1;
}

void frame_stones_up_column() {
    if (!every(15)) return;
    if (board[skill_work_a][skill_work_b] < 0) place_stone_at(skill_work_a, skill_work_b);
    skill_work_b--;
    if (skill_work_b < 0) end_skill();
}

// Skills 8 and 18: four placements 30 frames apart from frame 90; whatever
// stands on a cell is overwritten.
static bool place_on_schedule(const Cell (&cells)[4]) {
    int step = (scene_timer - 90) / 30;
    if (scene_timer < 90 || (scene_timer - 90) % 30 != 0 || step > 3) return false;
    place_stone_at(cells[step].col, cells[step].row);
    return step == 3;
}

constexpr Cell CENTRE_CELLS[4] = {{3, 3}, {4, 3}, {3, 4}, {4, 4}};
constexpr Cell CORNER_CELLS[4] = {{0, 0}, {7, 0}, {0, 7}, {7, 7}};

void frame_centre_stones() {
    if (place_on_schedule(CENTRE_CELLS)) end_skill();
}

// Skill 9: one draw every 20 frames; a cell already taken is simply missed.
void frame_leaves_and_stones() {
    if (every(5)) {
        play_effect(se.talk);
        spawn_leaf();
    }
    if (every(20)) {
        int col = get_random(7);
        int row = get_random(7);
        if (board[col][row] < 0) place_stone_at(col, row);
    }
    if (scene_timer == 120) end_skill();
}

void spawn_river() {
    spawn_fading_in(320, 40, M_PI / 2, 1, pic.river_bottom, EFFECT_RIVER);
}

// Skill 11: the river visits the columns left to right, one every 15 frames.
void start_river_piles() {
    play_effect(se.river);
    spawn_river();
    skill_work_a = 0;
}

void frame_river_piles() {
    if (!every(15)) return;
    int row = pile_top_row(board, skill_work_a);
    if (row >= 0) place_stone_at(skill_work_a, row);
    skill_work_a++;
    if (skill_work_a >= BOARD_SIZE) end_skill();
}

void start_wind() { play_effect(se.wind); }

// Skill 12: the seat's turns after this one are each followed by another.
void frame_extra_moves() {
    spawn_leaf();
    if (scene_timer == 120) {
        seats[current_seat].double_move_count = 1;
        end_skill();
    }
}

void start_charge() { play_effect(se.charge); }

// Skill 13 writes its stones without turning anything; the full board ends
// the match at the hand-over.
void frame_fill() {
    if (scene_timer == 120) {
        play_effect(se.daidara);
        shake_x = shake_y = 10;
        spawn_effect(0, 0, 0, 0, pic.leaf, EFFECT_SHAKE, 0, 0, 0, 0);
        int burst = pic.bomb[seats[turn_seat].colour];
        for (int col = 0; col < BOARD_SIZE; col++)
            for (int row = 0; row < BOARD_SIZE; row++)
                if (board[col][row] < 0) {
                    board[col][row] = stone_owner;
                    spawn_burst(col, row, burst);
                }
    }
    if (scene_timer == 180) end_skill();
}

// Skills 18..20 show a sun, moon or meteor over the board, kept in skill_work_a.
static void spawn_sky_body(int picture) {
    play_effect(se.charge);
    skill_work_a = spawn_fading_in(320, 240, 0, 0, picture, EFFECT_SKY_BODY);
}

void dismiss_sky_body() {
    if (skill_work_a >= 0 && skill_work_a < EFFECT_POOL_SIZE && effects[skill_work_a].kind == EFFECT_SKY_BODY)
        effects[skill_work_a].speed_target = 1;
}

void start_sun() { spawn_sky_body(pic.sol); }
void start_meteor() { spawn_sky_body(pic.meteo); }

void frame_corner_stones() {
    if (place_on_schedule(CORNER_CELLS)) {
        dismiss_sky_body();
        end_skill();
    }
}

// Skill 20: 31 stars, each placed wherever it falls, blocks and twice-hit cells included.
void frame_falling_stars() {
    if (every(5)) {
        int col = get_random(7);
        int row = get_random(7);
        place_stone_at(col, row);
        play_effect(se.star);
    }
    if (odd_frame()) spawn_effect(get_random(960), 0, 3 * M_PI / 4, 20, pic.star, EFFECT_FALLING_STAR, 0, 0, 0, 0);
    if (scene_timer > 216) {
        dismiss_sky_body();
        end_skill();
    }
}

// Skill 25: a spiral outward from the centre, one cell every 5 frames from 90.
constexpr Cell SPIRAL_CELLS[24] = {
    {3, 3}, {4, 3}, {4, 4}, {3, 4}, {2, 4}, {2, 3}, {3, 2}, {4, 2}, {5, 3}, {5, 4}, {4, 5}, {3, 5},
    {2, 5}, {1, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 1}, {5, 2}, {6, 3}, {6, 4}, {5, 5}, {4, 6}, {3, 6},
};

void frame_neutral_spiral() {
    int step = (scene_timer - 90) / 5;
    if (scene_timer < 90 || !every(5) || step >= 24) return;
    Cell cell = SPIRAL_CELLS[step];
    if (board[cell.col][cell.row] < 0) {
        board[cell.col][cell.row] = NEUTRAL_STONE;
        spawn_burst(cell.col, cell.row, pic.bomb[0]);
        play_effect(se.set);
    }
    if (scene_timer == 205) end_skill();
}
