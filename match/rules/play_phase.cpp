// SPDX-License-Identifier: GPL-3.0-or-later
// Phase 2 of a turn: the marks, a human seat's keys, the skill box, the
// timeline of a skill turn and the turn clock.
#include "match/rules/board_rules.h"
#include "match/rules/computer.h"
#include "match/rules/match_model.h"
#include "match/rules/skills.h"
#include "match/rules/turn_flow.h"
#include "match/view/assist_view.h"
#include "match/view/effects.h"
#include "platform/platform.h"
#include "shell/assets.h"
#include "shell/assists.h"
#include "shell/fade.h"
#include "shell/input.h"
#include "shell/shell_state.h"
#include <cmath>

// The clock ticks audibly from this count on.
constexpr int CLOCK_TICK_SOUND_FROM = 8;
// Time-up leaves the timer past a skill's start, so phase 3 treats the
// skill turn as finished and applies its cell at once.
constexpr int TIME_UP_TIMER = SKILL_START + 1;
constexpr int MARK_ALPHA = 128;

static void draw_at_point(int picture, int x, int y, int cx, int cy, double scale) {
    draw_picture_rotated(x, y, cx, cy, scale, 0.0, picture, 1, 0);
}

static void draw_centred_on_cell(int picture, int col, int row) {
    int w, h;
    picture_size(picture, &w, &h);
    draw_at_point(picture, cell_centre_x(col), cell_centre_y(row), w / 2, h / 2, 1.0);
}

static int acting_stone() { return pic.stone[seats[turn_seat].colour]; }

// Marked cells are the seat's choices: they show its stone at half opacity and
// keep its can_move up.
static void show_marks() {
    set_draw_blend(BLEND_ALPHA, MARK_ALPHA);
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++)
            if (move_marks[col][row] > 0) {
                seats[turn_seat].can_move = 1;
                draw_centred_on_cell(acting_stone(), col, row);
            }
    set_draw_blend(BLEND_NONE, 0);
}

// Each arrow steps one coordinate of the cursor, wrapping from edge to edge.
struct ArrowKey {
    int key;
    int* coordinate;
    int step;
};
static const ArrowKey ARROW_KEYS[] = {
    {KEY_UP, &cursor_row, -1}, {KEY_DOWN, &cursor_row, 1}, {KEY_LEFT, &cursor_col, -1}, {KEY_RIGHT, &cursor_col, 1},
};

static void move_cursor() {
    for (const ArrowKey& arrow : ARROW_KEYS)
        if (key_pressed(arrow.key)) {
            *arrow.coordinate = (*arrow.coordinate + arrow.step + BOARD_SIZE) % BOARD_SIZE;
            play_effect(se.select);
        }
}

static void confirm_cell() {
    if (!key_pressed(KEY_Z)) return;
    bool marked = on_board(cursor_col, cursor_row) && move_marks[cursor_col][cursor_row] >= 1;
    if (marked) match_phase = 3;
    else refuse_key(REFUSED_CELL);
}

// C steps through the skills of the seat's character, wrapping at both ends.
static void step_skill_box() {
    if (key_pressed(KEY_C)) {
        menu_index++;
        play_effect(se.select);
    }
    const int* range = CHARACTER_SKILLS[seats[current_seat].character];
    if (menu_index > range[1]) menu_index = range[0];
    if (menu_index < range[0]) menu_index = range[1];
}

static void draw_skill_box() {
    if (shift_held()) {
        draw_at_point(pic.skill[2 * menu_index + 1], 320, 425, 200, 13, 1.0);
        return;
    }
    draw_at_point(pic.skill[2 * menu_index], 320, 425, 200, 13, 1.0);
    int cost = skill_cost[menu_index];
    // with the assists, a cost the charge cannot pay is drawn dim
    bool dim = assists_on && cost > seats[current_seat].charge;
    if (dim) set_draw_blend(BLEND_ALPHA, 100);
    int x = 470 + refusal_shake(REFUSED_SKILL);
    draw_at_point(pic.game[10], x - 90, 427, 50, 12, 0.8);
    do {
        draw_at_point(pic.num[cost % 10], x, 425, 7, 14, 1.0);
        cost /= 10;
        x -= 15;
    } while (cost > 0);
    if (dim) set_draw_blend(BLEND_NONE, 0);
}

void activate_skill() {
    if (menu_index < 0 || menu_index >= SKILL_COUNT) return;
    SeatRecord& seat = seats[current_seat];
    play_effect(se.skill);
    int x = current_seat % 2 == 0 ? 220 : 420;
    int cut_in = spawn_effect(x, 240, M_PI / 2, 1, pic.chars_stand[seat.character], EFFECT_SKILL_CUT_IN, 0, 0, 0, 0);
    if (cut_in >= 0) effects[cut_in].alpha = 0;
    seat.charge -= skill_cost[menu_index];
    skill_active = 1;
    turn_clock = 0;
    scene_timer = 1;
}

// X and Ctrl act only while the choice is open: pressed on the frame Z closed
// it, they would pay for a skill that never starts or lose a skill's target.
static void use_skill_key() {
    if (match_phase != 2 || !key_pressed(KEY_X)) return;
    if (skill_cost[menu_index] <= seats[current_seat].charge) activate_skill();
    else refuse_key(REFUSED_SKILL);
}

void hurry_clock() {
    turn_clock = CLOCK_LIMIT;
    scene_timer = 1;
    play_effect(se.time);
}

static void hurry_key() {
    if (match_phase == 2 && turn_clock < CLOCK_LIMIT && ctrl_pressed()) hurry_clock();
}

static void draw_cursor() {
    if (!on_board(cursor_col, cursor_row)) return;
    set_draw_blend(BLEND_ALPHA, MARK_ALPHA);
    draw_centred_on_cell(acting_stone(), cursor_col, cursor_row);
    set_draw_blend(BLEND_NONE, 0);
    // a refused cell shakes the cursor (the assists); the stone under it stays
    int w, h;
    picture_size(pic.neko, &w, &h);
    draw_at_point(pic.neko, cell_centre_x(cursor_col) + refusal_shake(REFUSED_CELL), cell_centre_y(cursor_row), w / 2,
                  h / 2, 1.0);
}

// A human seat's keys in the order they are read; the skill box belongs to
// placement turns only.
static void read_human_keys(bool skill_box) {
    move_cursor();
    confirm_cell();
    if (skill_box) {
        step_skill_box();
        draw_skill_box();
        use_skill_key();
    }
    hurry_key();
    draw_cursor();
}

static void choose(bool skill_box) {
    if (seats[turn_seat].is_cpu == 1) computer_turn_frame();
    else read_human_keys(skill_box);
}

static void placement_turn_frame() {
    show_marks();
    choose(true);
}

// Skills that aim take a cell like a placement, without the skill box.
static void choose_skill_cell() {
    if (menu_index == 4 || menu_index == 5) {
        seats[turn_seat].can_move = 0;
        show_marks();
    }
    choose(false);
}

// The cut-in plays for SKILL_START frames; then the skill starts, and runs
// frame by frame until it ends itself or the clock runs out.
static void skill_turn_frame() {
    if (scene_timer == SKILL_START) {
        skill_start(menu_index);
    } else if (scene_timer > SKILL_START) {
        if (skill_needs_cell(menu_index)) choose_skill_cell();
        else skill_frame(menu_index);
    }
}

static void run_clock() {
    if (scene_timer % CLOCK_STEP == 0) {
        turn_clock++;
        if (turn_clock >= CLOCK_TICK_SOUND_FROM) play_effect(se.time);
    }
    if (turn_clock > CLOCK_LIMIT) {
        match_phase = 3;
        scene_timer = TIME_UP_TIMER;
        return;
    }
    draw_at_point(pic.count[turn_clock], 320, 55, 18, 12, 1.0);
}

void play_phase() {
    if (skill_active == 0) placement_turn_frame();
    else skill_turn_frame();
    run_clock();
}
