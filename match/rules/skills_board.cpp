// SPDX-License-Identifier: GPL-3.0-or-later
#include "match/rules/skills_board.h"
#include "match/rules/placement.h"
#include "match/view/effects.h"
#include "platform/platform.h"
#include "shell/assets.h"
#include <cmath>

// Column and row step toward each side.
constexpr int SLIDE_STEP[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

void slide_step(Board& cells, int side) {
    int step_col = SLIDE_STEP[side][0], step_row = SLIDE_STEP[side][1];
    // line k = 1 is the one next to the side
    for (int k = 1; k < BOARD_SIZE; k++)
        for (int j = 0; j < BOARD_SIZE; j++) {
            int col = step_col == 0 ? j : step_col < 0 ? k : BOARD_SIZE - 1 - k;
            int row = step_row == 0 ? j : step_row < 0 ? k : BOARD_SIZE - 1 - k;
            int& target = cells[col + step_col][row + step_row];
            if (target < 0) {
                target = cells[col][row];
                cells[col][row] = EMPTY_CELL;
            }
        }
}

int pile_top_row(const Board& cells, int col) {
    for (int row = 0; row < BOARD_SIZE - 1; row++) {
        if (cells[col][row] >= 0) return -1;
        if (cells[col][row + 1] >= 0) return row;
    }
    return -1;
}

int exchanged_piece(int value, int a, int b) {
    if (value == a) return b;
    if (value == b) return a;
    if (value == a + BLOCK_OFFSET) return b + BLOCK_OFFSET;
    if (value == b + BLOCK_OFFSET) return a + BLOCK_OFFSET;
    return value;
}

int lowest_seat_with_colour(int colour) {
    for (int seat = 0; seat < seats_in_play(); seat++)
        if (seats[seat].colour == colour) return seat;
    return -1;
}

int sides_in_play() {
    int sides = 0;
    for (int seat = 0; seat < seats_in_play(); seat++) sides += side_owner(seat) == seat;
    return sides;
}

int piece_colour(int value) {
    if (value >= 0 && value < SEAT_COUNT) return seats[value].colour;
    if (value >= BLOCK_OFFSET && value < BLOCK_OFFSET + SEAT_COUNT) return seats[value - BLOCK_OFFSET].colour;
    return 0;
}

void place_stone_at(int col, int row) {
    cursor_col = col;
    cursor_row = row;
    place_stone();
}

void remove_piece_at(int col, int row) {
    cursor_col = col;
    cursor_row = row;
    remove_piece();
}

void write_piece(int col, int row, int value) {
    spawn_burst(col, row, pic.bomb[piece_colour(board[col][row])]);
    board[col][row] = value;
}

bool advance_scan() {
    skill_work_a++;
    if (skill_work_a >= BOARD_SIZE) {
        skill_work_a = 0;
        skill_work_b++;
    }
    return skill_work_b >= BOARD_SIZE;
}

int spawn_fading_in(double x, double y, double angle, double speed, int picture, int kind) {
    int index = spawn_effect(x, y, angle, speed, picture, kind, 0, 0, 0, 0);
    if (index >= 0) effects[index].alpha = 0;
    return index;
}

constexpr double LEAF_CIRCLE = 283;   // just outside the screen's corners

void spawn_leaf() {
    int degree = get_random(360);
    double start = degree / 180.0 * M_PI;
    int speed = 12 + get_random(20) / 10;
    spawn_effect(320 + LEAF_CIRCLE * cos(start), 240 + LEAF_CIRCLE * sin(start), start + M_PI, speed, pic.leaf,
                 EFFECT_LEAF, 0, 0, 0, 0);
}
