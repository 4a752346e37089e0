// SPDX-License-Identifier: GPL-3.0-or-later
// The free-battle set-up: seat counts, computer strength, background, music,
// and each seat's character and colour. Leaving for the match turns the
// choices into the starting centre cells and the side links of the seats.
#include "shell/assets.h"
#include "shell/fade.h"
#include "shell/input.h"
#include "shell/online_rules.h"
#include "shell/scenes.h"
#include "shell/shell_state.h"
#include "match/rules/match_model.h"
#include "menus/menu_screen.h"
#include "menus/menu_state.h"
#include "platform/platform.h"

constexpr int VALUE_ROWS = 5;        // rows 0..4; seat s is row 5 + s
constexpr int SEAT_LABEL_CELL = 30;
constexpr int MAX_COLOUR = 7;

// Rows 0..4: the value cell is first_cell + value, drawn at (120, y).
struct ValueRow { int first_cell, y; };
constexpr ValueRow VALUE_ROW[VALUE_ROWS] = {
    {4, 80},    // human_count
    {9, 110},   // cpu_count
    {14, 140},  // cpu_level
    {19, 170},  // stage
    {23, 200},  // match_music
};

struct SeatPlace { int x, portrait_y, label_y, stone_y, mirrored; };
constexpr SeatPlace SEAT_PLACE[SEAT_COUNT] = {
    {60, 110, 40, 190, 0},
    {580, 110, 40, 190, 1},
    {60, 320, 250, 400, 0},
    {580, 320, 250, 400, 1},
};

// The centre cell that starts as seat s's block with three or four seats.
constexpr int BLOCK_CELL[SEAT_COUNT][2] = {{3, 3}, {4, 3}, {3, 4}, {4, 4}};

static constexpr int& menu_column = menu_state.menu_column;   // on a seat row: 0 character, 1 colour

static int* const ROW_VALUE[VALUE_ROWS] = {&human_count, &cpu_count, &cpu_level, &stage, &match_music};

static bool on_value_row() { return menu_index >= 0 && menu_index < VALUE_ROWS; }
static bool on_seat_row() { return menu_index >= VALUE_ROWS && menu_index < VALUE_ROWS + seats_in_play(); }
static SeatRecord& row_seat() { return seats[menu_index - VALUE_ROWS]; }

// Keyboard seats come first, computer seats after them.
static void refresh_is_cpu() {
    for (int s = 0; s < SEAT_COUNT; s++) seats[s].is_cpu = s < human_count ? 0 : 1;
}

// Past the last seat row, in an online game where a guest stepped there:
// the host's Z starts the match.
static bool on_ready_row() { return menu_index == VALUE_ROWS + seats_in_play(); }

static void step_back() {
    if (on_value_row() || on_ready_row()) {
        menu_index--;
    } else if (on_seat_row() && --menu_column < 0) {
        menu_index--;
        menu_column = 1;
    }
    if (menu_index < 0) {
        fading_out = 1;
        // the host leaving the set-up ends the online game for everyone
        if (online_game()) online_host_ends_game();
    }
    play_effect(se.select);
}

static void step_forward() {
    int n = seats_in_play();
    if (n < 2) return;
    if (on_value_row()) {
        menu_index++;
        if (menu_index == VALUE_ROWS) menu_column = 0;
    } else if (on_seat_row() && ++menu_column == 2) {
        menu_index++;
        menu_column = 0;
    }
    if (menu_index > VALUE_ROWS - 1 + n) {
        // online only the host starts the match; a guest's last step waits for it
        if (online_game() && online_state.control_slot != HOST_SLOT) menu_index = VALUE_ROWS + n;
        else fading_out = 1;
    }
    play_effect(se.enter);
}

static void increase() {
    switch (menu_index) {
    // online the human count is the number of machines
    case 0: if (human_count < 4 - cpu_count && !online_game()) human_count++; break;
    case 1: if (cpu_count < 4 - human_count) cpu_count++; break;
    case 2: if (cpu_level < 4) cpu_level++; break;
    case 3: if (stage < 2) stage++; break;
    case 4: if (match_music < 6) match_music++; break;
    }
    refresh_is_cpu();
    if (on_seat_row()) {
        SeatRecord& seat = row_seat();
        if (menu_column == 0)
            seat.character = seat.character + 1 > story_progress() ? 0 : seat.character + 1;
        else
            seat.colour = seat.colour >= MAX_COLOUR ? 1 : seat.colour + 1;
    }
    play_effect(se.select);
}

static void decrease() {
    // two seats is the least a match can have
    bool may_remove_seat = seats_in_play() - 1 >= 2;
    switch (menu_index) {
    case 0: if (human_count > 0 && may_remove_seat && !online_game()) human_count--; break;
    case 1: if (cpu_count > 0 && may_remove_seat) cpu_count--; break;
    case 2: if (cpu_level > 0) cpu_level--; break;
    case 3: if (stage > 0) stage--; break;
    case 4: if (match_music > 0) match_music--; break;
    }
    refresh_is_cpu();
    if (on_seat_row()) {
        SeatRecord& seat = row_seat();
        if (menu_column == 0)
            seat.character = seat.character <= 0 ? story_progress() : seat.character - 1;
        else
            seat.colour = seat.colour <= 1 ? MAX_COLOUR : seat.colour - 1;
    }
    play_effect(se.select);
}

static void draw_value_row(int row) {
    draw_picture(120, VALUE_ROW[row].y, pic.free[VALUE_ROW[row].first_cell + *ROW_VALUE[row]], 1);
}

static void draw_portrait(int s) {
    const SeatPlace& at = SEAT_PLACE[s];
    draw_picture_rotated(at.x, at.portrait_y, 50, 75, 1.0, 0.0, pic.chars[seats[s].character], 1, at.mirrored);
}

static void draw_label(int s) {
    const SeatPlace& at = SEAT_PLACE[s];
    draw_picture_rotated(at.x, at.label_y, 50, 12, 1.0, 0.0, pic.game[s + 4 * seats[s].is_cpu], 1, 0);
}

static void draw_stone(int s) {
    const SeatPlace& at = SEAT_PLACE[s];
    draw_picture_rotated(at.x, at.stone_y, 16, 16, 1.0, 0.0, pic.stone[seats[s].colour], 1, 0);
}

// The current row drawn opaque; the dimmed pass later lays itself on top.
static void draw_highlight() {
    if (on_value_row()) {
        draw_value_row(menu_index);
    } else if (on_seat_row()) {
        int s = menu_index - VALUE_ROWS;
        draw_picture(120, 230, pic.free[SEAT_LABEL_CELL], 1);
        draw_label(s);
        if (menu_column == 0) draw_portrait(s);
        if (menu_column == 1) draw_stone(s);
    }
}

static void draw_rows_dimmed() {
    set_draw_blend(BLEND_ALPHA, fade / 2);
    for (int row = 0; row < VALUE_ROWS; row++) draw_value_row(row);
    set_draw_bright(255, 255, 255);
    draw_picture(120, 230, pic.free[SEAT_LABEL_CELL], 1);
    for (int s = 0; s < seats_in_play(); s++) {
        draw_portrait(s);
        draw_label(s);
        draw_stone(s);
    }
    for (int line = 0; line < 4; line++) draw_picture(220, 340 + 25 * line, pic.free[line], 1);
}

// The starting centre cells and the side links. A seat that shares its colour
// with a lower seat starts with the pieces of its side's owner, so only side
// owners ever stand on the board.
static void set_up_board_and_sides() {
    int n = seats_in_play();
    if (n == 2) {
        set_two_seat_centre();
    } else {
        for (int s = 0; s < n; s++) board[BLOCK_CELL[s][0]][BLOCK_CELL[s][1]] = s + BLOCK_OFFSET;
    }

    // seat 0 always owns its side, so it never needs to be anyone's ally
    for (int j = 0; j < n; j++) {
        seats[j].ally_a = 0;
        seats[j].ally_b = 0;
        bool first = true;
        for (int k = 1; k < n; k++) {
            if (k == j || seats[k].colour != seats[j].colour) continue;
            (first ? seats[j].ally_a : seats[j].ally_b) = k;
            first = false;
        }
    }

    for (int k = 1; k < n; k++) {
        int owner = side_owner(k);
        if (n >= 3) {
            board[BLOCK_CELL[k][0]][BLOCK_CELL[k][1]] = owner + BLOCK_OFFSET;
        } else {
            board[4][3] = owner;
            board[3][4] = owner;
        }
    }
}

int setup_row_seat() { return on_seat_row() ? menu_index - VALUE_ROWS : -1; }

void online_setup_entry() {
    for (auto& column : board)
        for (int& cell : column) cell = EMPTY_CELL;
    for (SeatRecord& seat : seats) {
        seat.hp = 100;
        seat.charge = 0;
    }
    talk_step = 0;
    reset_skill_used = 0;
    menu_column = 0;
    arrange_online_seats();
    start_music(0);
}

void free_battle_step() {
    if (menu_fade_in()) {
        story_mode = 0;
        if (online_game()) online_setup_entry();
    }

    if (fade_out_step(0)) {
        scene = menu_index >= 0 ? SCENE_MATCH : SCENE_TITLE;
        finish_fade_out(0);
        set_up_board_and_sides();
    }

    set_draw_blend(BLEND_NONE, 0);
    set_draw_bright(fade, fade, fade);
    draw_picture(0, 0, pic.flame, 1);
    draw_picture(120, 40, pic.menu3[1], 1);

    if (fade == 255) {
        if (key_pressed(KEY_UP) || back_pressed()) step_back();
        if (key_pressed(KEY_DOWN) || key_pressed(KEY_Z)) step_forward();
        if (key_pressed(KEY_RIGHT)) increase();
        if (key_pressed(KEY_LEFT)) decrease();
        draw_highlight();
    }

    // leaving for the match, the frame stays bright while the rest fades
    if (fading_out && menu_index > 0) {
        set_draw_bright(255, 255, 255);
        set_draw_blend(BLEND_ALPHA, 255);
        draw_picture(0, 0, pic.flame, 1);
    }

    draw_rows_dimmed();
}
