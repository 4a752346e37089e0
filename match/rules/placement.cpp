// SPDX-License-Identifier: GPL-3.0-or-later
// Putting a stone down. The board changes at once; the gems it sends change
// hit points and charge only when they reach the seats' panels, so every random
// draw here (two per gem) comes in the order the gems are sent.
#include "match/rules/placement.h"
#include "match/rules/board_rules.h"
#include "match/rules/match_model.h"
#include "match/view/effects.h"
#include "menus/save_file.h"
#include "platform/platform.h"
#include "shell/assets.h"
#include "shell/fade.h"
#include <cmath>

constexpr double GEM_SPEED_STEP = -0.05;
constexpr double GEM_SPEED_TARGET = -10;

void spawn_burst(int col, int row, int picture) {
    spawn_effect(cell_centre_x(col), cell_centre_y(row), 0, 0, picture, EFFECT_BURST, 0, 0, 0, 0);
}

void send_gem_from(double x, double y, int target_seat, int colour, bool damage) {
    double speed = get_random(20) / 10.0 + 2.0;
    double angle = get_random(360) / 180.0 * M_PI;
    spawn_effect(x, y, angle, speed, pic.item[colour], EFFECT_GEM, damage ? 1 : 0, GEM_SPEED_STEP, target_seat,
                 GEM_SPEED_TARGET);
}

static void send_gem(Cell cell, int target_seat, int colour, bool damage) {
    send_gem_from(cell_centre_x(cell.col), cell_centre_y(cell.row), target_seat, colour, damage);
}

// Seat 0's placements in a story match earn its charge times the chapter squared.
static void add_story_score(int owner) {
    if (story_mode == 1 && owner == 0) run_score += seats[0].charge * story_chapter * story_chapter;
}

// Each member of a side gains and loses alike: the owner and its allies all get a gem.
static void turn_piece(Cell cell, int owner) {
    int value = board[cell.col][cell.row];
    bool neutral = value == NEUTRAL_STONE;
    int owner_colour = seats[owner].colour;
    play_effect(se.change);
    send_gem(cell, owner, owner_colour, false);
    if (!neutral) send_gem(cell, value, seats[value].colour, true);
    if (seats[owner].ally_a > 0) send_gem(cell, seats[owner].ally_a, owner_colour, false);
    if (seats[owner].ally_b > 0) send_gem(cell, seats[owner].ally_b, owner_colour, false);
    if (!neutral) {
        int loser_colour = seats[value].colour;
        if (seats[value].ally_a > 0) send_gem(cell, seats[value].ally_a, loser_colour, true);
        if (seats[value].ally_b > 0) send_gem(cell, seats[value].ally_b, loser_colour, true);
    }
    spawn_burst(cell.col, cell.row, pic.bomb[neutral ? 0 : seats[value].colour]);
    board[cell.col][cell.row] = owner;
    add_story_score(owner);
}

void place_stone() {
    int owner = stone_owner;
    Cell placed = {cursor_col, cursor_row};
    current_seat = owner;
    // whatever stood on the cell is overwritten without gems
    board[placed.col][placed.row] = owner;
    if (skill_active == 1) spawn_burst(placed.col, placed.row, pic.bomb[seats[owner].colour]);
    play_effect(se.set);
    add_story_score(owner);
    TurnedCells turned;
    cells_turned_by(board, placed.col, placed.row, owner, turned);
    for (int i = 0; i < turned.count; i++) turn_piece(turned.cells[i], owner);
    current_seat = turn_seat;
}
