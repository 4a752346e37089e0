// SPDX-License-Identifier: GPL-3.0-or-later
// The effect pool: spawning, the per-frame movement and each kind's rule,
// the gems' flight with the damage and charge they deliver, and remove_piece.
#include "match/view/effects.h"
#include "match/view/effect_drawing.h"
#include "match/rules/match_model.h"
#include "menus/save_file.h"
#include "shell/assets.h"
#include "shell/fade.h"
#include "shell/shell_state.h"
#include "platform/platform.h"
#include <cmath>

EffectState effect_state;

// Where a homing gem aims, by target seat, and the corner it lands in.
constexpr double GEM_PANEL[SEAT_COUNT][2] = {{60, 110}, {580, 110}, {60, 360}, {580, 360}};

static bool gem_has_landed(int seat, double x, double y) {
    bool left = x < 70, right = x > 570, top = y < 120, bottom = y > 350;
    switch (seat) {
    case 0: return left && top;
    case 1: return right && top;
    case 2: return left && bottom;
    default: return right && bottom;
    }
}

int spawn_effect(double x, double y, double angle, double speed, int picture, int kind,
                 double angle_step, double speed_step, double angle_target, double speed_target) {
    for (int i = 0; i < EFFECT_POOL_SIZE; i++) {
        EffectRecord& e = effects[i];
        if (e.kind != EFFECT_FREE) continue;
        e.x = x;
        e.y = y;
        e.speed = speed;
        e.angle = angle;
        e.speed_step = speed_step;
        e.angle_step = angle_step;
        e.angle_target = angle_target;
        e.speed_target = speed_target;
        e.alpha = 255;
        e.picture = picture;
        e.kind = kind;
        return i;
    }
    return -1;
}

// A value walks toward its target by its step and never passes it; a value
// already beyond the target in the step's direction is put on the target.
static void approach(double& value, double step, double target) {
    if (step == 0) return;
    if ((value < target && step > 0) || (value > target && step < 0)) value += step;
    if ((value > target && step > 0) || (value < target && step < 0)) value = target;
}

static void fade_in(int& a) {
    if (a < 255) a += 8;
}

static void fade_out(int& a, int by) {
    if (a > 0) a -= by;
}

static void deliver_gem(EffectRecord& e, int seat) {
    e.kind = EFFECT_GEM_LANDED;
    if (e.angle_step == 1) {
        seats[seat].hp -= 1;
        if (seats[seat].hp == 0) play_effect(se.die);
        play_effect(se.damage);
        if (story_mode) run_score += story_chapter * story_chapter * seats[0].hp;
    } else {
        seats[seat].charge += 1;
        e.speed = 0;
        play_effect(se.magic);
    }
    spawn_effect(e.x, e.y, 0, 0, pic.bomb[0], EFFECT_GEM_FLASH, 0, 0, 0, 0);
}

// A gem flies outward while its speed is positive, then homes in on its
// seat's panel with the negative speed carrying it there.
static void gem_flight(EffectRecord& e) {
    if (e.speed >= 0) return;
    int seat = (int)e.angle_target;
    if (seat < 0 || seat >= SEAT_COUNT) {
        e.kind = EFFECT_FREE;
        return;
    }
    e.angle = atan2(e.y - GEM_PANEL[seat][1], e.x - GEM_PANEL[seat][0]);
    if (gem_has_landed(seat, e.x, e.y)) deliver_gem(e, seat);
}

// Every 5 frames the shake swings back to the other side at two thirds of its size.
static double settle_shake(double offset) {
    return offset > 0.1 || offset < -0.1 ? -offset / 1.5 : 0;
}

static void shake_rule(EffectRecord& e) {
    if (scene_timer % 5 != 0) return;
    shake_x = settle_shake(shake_x);
    shake_y = settle_shake(shake_y);
    if (shake_x == 0 && shake_y == 0) e.kind = EFFECT_FREE;
}

// The kind's own change of alpha and fields for this frame.
static void kind_rule(EffectRecord& e, int& a, int h) {
    switch (e.kind) {
    case EFFECT_BURST:
    case EFFECT_FADE:
    case EFFECT_BLAST:
    case EFFECT_GEM_LANDED:
    case EFFECT_GEM_FLASH:
        fade_out(a, 8);
        break;
    case EFFECT_LEAF:
    case EFFECT_WIND_LEAF:
        fade_out(a, 4);
        break;
    case EFFECT_SLEEP_MARK:
        fade_out(a, 2);
        break;
    case EFFECT_SPIRIT:
        fade_in(a);
        if (e.speed == 1) a -= 16;
        break;
    case EFFECT_RIVER:
        fade_in(a);
        if (e.y > 240) a -= 16;
        break;
    case EFFECT_FIRE:
        fade_in(a);
        if (e.y < 240) a -= 16;
        break;
    case EFFECT_SKY_BODY:
        fade_in(a);
        if (e.speed_target == 1) a -= 16;
        break;
    case EFFECT_SKILL_CUT_IN:
        fade_in(a);
        if (e.y > 300)
            a -= 16;
        else
            e.y -= 0.5;
        break;
    case EFFECT_NAME_PLATE:
        fade_in(a);
        if (e.speed_target > 300 || talk_step > 70) a -= 16;
        e.speed_target += 1;
        break;
    case EFFECT_SKIP_MARK:
        fade_in(a);
        if (skip_next == 0) {
            e.speed_target = 1;
            a -= 16;
        } else if (e.speed_target == 1) {
            a -= 16;
        }
        break;
    case EFFECT_SHAKE:
        shake_rule(e);
        break;
    case EFFECT_FALLING_STAR:
        if (e.y > h + 640) e.kind = EFFECT_FREE;
        break;
    case EFFECT_GEM:
        gem_flight(e);
        break;
    default:
        break;
    }
    if (a < 0) e.kind = EFFECT_FREE;
}

void advance_effects() {
    for (EffectRecord& e : effects) {
        if (e.kind <= EFFECT_FREE) continue;
        int a = (int)e.alpha;
        int w, h;
        picture_size(e.picture, &w, &h);
        // the move uses the speed and heading the frame began with
        e.x += cos(e.angle) * e.speed;
        e.y += sin(e.angle) * e.speed;
        approach(e.speed, e.speed_step, e.speed_target);
        // a gem keeps its target seat and damage flag in these two fields
        if (e.kind != EFFECT_GEM) approach(e.angle, e.angle_step, e.angle_target);
        kind_rule(e, a, h);
        e.alpha = a;
        if (e.kind > EFFECT_FREE && e.kind < 100) draw_effect(e, a, w, h);
    }
}

void draw_top_effects() {
    for (const EffectRecord& e : effects) {
        if (e.kind <= 100) continue;
        int w, h;
        picture_size(e.picture, &w, &h);
        draw_effect(e, (int)e.alpha, w, h);
    }
}

// Pictures of a piece on the board: its own and its burst's, by the owning seat's colour.
static int colour_cell(const int* sheet, int colour) {
    return colour >= 0 && colour < 8 ? sheet[colour] : -1;
}

void remove_piece() {
    if (cursor_col < 0 || cursor_col >= BOARD_SIZE || cursor_row < 0 || cursor_row >= BOARD_SIZE) return;
    int v = board[cursor_col][cursor_row];
    if (v == EMPTY_CELL) return;
    int piece = -1, burst = -1;
    if (v == NEUTRAL_STONE) {
        piece = pic.stone[0];
        burst = pic.bomb[0];
    } else if (v >= 0 && v < SEAT_COUNT) {
        piece = colour_cell(pic.stone, seats[v].colour);
        burst = colour_cell(pic.bomb, seats[v].colour);
    } else if (v >= BLOCK_OFFSET && v < BLOCK_OFFSET + SEAT_COUNT) {
        int colour = seats[v - BLOCK_OFFSET].colour;
        piece = colour_cell(pic.block, colour);
        burst = colour_cell(pic.bomb, colour);
    }
    play_effect(se.change);
    double x = cell_centre_x(cursor_col), y = cell_centre_y(cursor_row);
    spawn_effect(x, y, 0, 0, piece, EFFECT_FADE, 0, 0, 0, 0);
    spawn_effect(x, y, 0, 0, burst, EFFECT_BURST, 0, 0, 0, 0);
    board[cursor_col][cursor_row] = EMPTY_CELL;
}

void clear_effects() {
    for (EffectRecord& e : effects) e.kind = EFFECT_FREE;
}

int live_effect_count() {
    int n = 0;
    for (const EffectRecord& e : effects) n += e.kind != EFFECT_FREE;
    return n;
}
