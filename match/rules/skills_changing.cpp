// SPDX-License-Identifier: GPL-3.0-or-later
// Skills that change what stands: slides, removals, exchanges between sides
// and the reset of the board.
#include "match/rules/board_rules.h"
#include "match/rules/placement.h"
#include "match/rules/skill_scripts.h"
#include "match/rules/skills_board.h"
#include "match/view/effects.h"
#include "platform/platform.h"
#include "shell/assets.h"
#include "shell/fade.h"
#include <cmath>

// Skill 7 empties one of the six inner columns from the bottom row up.
void start_column_draw_mandra() {
    play_effect(se.mandra);
    skill_work_a = get_random(5) + 1;
    skill_work_b = BOARD_SIZE - 1;
}

void frame_clear_column() {
    if (!every(15)) return;
    remove_piece_at(skill_work_a, skill_work_b);
    skill_work_b--;
    if (skill_work_b < 0) end_skill();
}

// The sliding skills make eight steps, at 70, 80, ..., 140: one more than
// any piece needs to reach the side.
static bool slide_and_count(int side) {
    if (every(10)) {
        play_effect(se.set);
        slide_step(board, side);
    }
    return scene_timer == 140;
}

// Skill 10: the house spirit, turned toward a random side, with its effect
// index in skill_work_b.
void start_spirit() {
    play_effect(se.zasiki);
    skill_work_a = get_random(3);
    skill_work_b = spawn_fading_in(320, 240, skill_work_a * M_PI / 2, 0, pic.zasiki, EFFECT_SPIRIT);
}

void frame_spirit_slide() {
    if (!slide_and_count(skill_work_a)) return;
    if (skill_work_b >= 0 && skill_work_b < EFFECT_POOL_SIZE && effects[skill_work_b].kind == EFFECT_SPIRIT)
        effects[skill_work_b].speed = 1;
    end_skill();
}

void start_fire() {
    play_effect(se.up);
    spawn_fading_in(320, 440, -M_PI / 2, 1, pic.fire, EFFECT_FIRE);
}

void start_river() {
    play_effect(se.water);
    spawn_river();
}

void start_ground() { play_effect(se.ground); }

void frame_slide_up() {
    if (slide_and_count(SLIDE_UP)) end_skill();
}

void frame_slide_down() {
    if (slide_and_count(SLIDE_DOWN)) end_skill();
}

// Skill 16 shakes the board at every step.
void frame_slide_left() {
    if (every(10)) {
        shake_x = shake_y = 5;
        spawn_effect(0, 0, 0, 0, pic.leaf, EFFECT_SHAKE, 0, 0, 0, 0);
    }
    if (slide_and_count(SLIDE_LEFT)) end_skill();
}

// Skill 17 blows a leaf in from the top-left corner every frame.
void frame_slide_right() {
    double speed = 15 + get_random(5);
    double turn = -(1 + get_random(5)) / 180.0 * M_PI;
    spawn_effect(0, 0, M_PI / 2, speed, pic.leaf, EFFECT_WIND_LEAF, turn, 0, 0, 0);
    if (slide_and_count(SLIDE_RIGHT)) end_skill();
}

// Skill 19: the moon clears a ring of 20 cells, clockwise from the top, one
// every 5 frames from frame 90 to 185.
constexpr Cell RING_CELLS[20] = {
    {4, 0}, {5, 0}, {6, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}, {6, 6}, {5, 7}, {4, 7},
    {3, 7}, {2, 7}, {1, 6}, {0, 5}, {0, 4}, {0, 3}, {0, 2}, {1, 1}, {2, 0}, {3, 0},
};

void start_moon() {
    play_effect(se.charge);
    skill_work_a = spawn_fading_in(320, 240, 0, 0, pic.luna, EFFECT_SKY_BODY);
}

void frame_clear_ring() {
    int step = (scene_timer - 90) / 5;
    if (scene_timer < 90 || !every(5) || step >= 20) return;
    remove_piece_at(RING_CELLS[step].col, RING_CELLS[step].row);
    if (scene_timer == 185) {
        dismiss_sky_body();
        end_skill();
    }
}

void start_scan() { skill_work_a = skill_work_b = 0; }

// Skills 21..24: on odd frames one cell of the scan trades the acting side's
// pieces with the side of the skill's colour, among the seats in play.
static void exchange_with_colour(int colour) {
    if (!odd_frame()) return;
    int side = lowest_seat_with_colour(colour);
    int col = skill_work_a, row = skill_work_b;
    int value = board[col][row];
    if (side >= 0 && value >= 0) {
        int changed = exchanged_piece(value, stone_owner, side);
        if (changed != value) {
            write_piece(col, row, changed);
            play_effect(se.set);
        }
    }
    if (advance_scan()) end_skill();
}

void frame_exchange_colour_4() { exchange_with_colour(4); }
void frame_exchange_colour_7() { exchange_with_colour(7); }
void frame_exchange_colour_1() { exchange_with_colour(1); }
void frame_exchange_colour_3() { exchange_with_colour(3); }

void start_wind_scan() {
    play_effect(se.wind);
    start_scan();
}

// Skill 26: each piece the scan meets goes with one chance in five.
void frame_random_removals() {
    if (!odd_frame()) return;
    int col = skill_work_a, row = skill_work_b;
    if (board[col][row] >= 0 && get_random(4) == 0) remove_piece_at(col, row);
    if (advance_scan()) end_skill();
}

// Skill 27: two seats are drawn until their sides differ. With fewer than two
// sides in play no pair exists: nothing is drawn and nothing will change.
void start_two_sides() {
    int a = -1, b = -1;
    if (sides_in_play() >= 2) {
        int last = seats_in_play() - 1;
        do {
            a = side_owner(get_random(last));
            b = side_owner(get_random(last));
        } while (a == b);
    }
    skill_work_a = a;
    skill_work_b = b;
}

void frame_exchange_two_sides() {
    play_effect(se.magic);
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++) {
            int value = board[col][row];
            int changed = exchanged_piece(value, skill_work_a, skill_work_b);
            if (value >= 0 && changed != value) write_piece(col, row, changed);
        }
    end_skill();
}

// Skill 28: a side is drawn for every cell, empty ones included; stones and
// the neutral stone become its stones, blocks its blocks.
void frame_random_owners() {
    play_effect(se.magic);
    int last = seats_in_play() - 1;
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++) {
            int side = side_owner(get_random(last));
            int value = board[col][row];
            if (value < 0) continue;
            bool block = value >= BLOCK_OFFSET && value < BLOCK_OFFSET + SEAT_COUNT;
            write_piece(col, row, block ? side + BLOCK_OFFSET : side);
        }
    end_skill();
}

void start_border_scan() {
    play_effect(se.skill_border);
    start_scan();
}

// Skill 29 rebuilds the centre in seat numbers, as a fresh match would stand
// before any colours were shared.
static void rebuild_centre() {
    int n = seats_in_play();
    if (n == 2) {
        board[3][3] = board[4][4] = 0;
        board[4][3] = board[3][4] = 1;
    } else {
        board[3][3] = BLOCK_OFFSET + 0;
        board[4][3] = BLOCK_OFFSET + 1;
        board[3][4] = BLOCK_OFFSET + 2;
        if (n == 4) board[4][4] = BLOCK_OFFSET + 3;
    }
    constexpr Cell CENTRE[4] = {{3, 3}, {4, 3}, {3, 4}, {4, 4}};
    for (Cell cell : CENTRE) {
        int value = board[cell.col][cell.row];
        if (value >= 0) spawn_burst(cell.col, cell.row, pic.bomb[piece_colour(value)]);
    }
}

void frame_reset_board() {
    reset_skill_used = 1;
    if (!odd_frame()) return;
    remove_piece_at(skill_work_a, skill_work_b);
    if (!advance_scan()) return;
    play_effect(se.magic);
    rebuild_centre();
    end_skill();
    for (SeatRecord& seat : seats) seat.charge = 0;
}
