// SPDX-License-Identifier: GPL-3.0-or-later
// The effect pool: every transient picture of a match, and the gems that
// carry damage and charge to the seats' panels.
#pragma once

constexpr int EFFECT_POOL_SIZE = 1000;

enum EffectKind {
    EFFECT_FREE = 0,
    EFFECT_BURST = 2,
    EFFECT_FADE = 3,
    EFFECT_LEAF = 7,
    EFFECT_SPIRIT = 8,
    EFFECT_RIVER = 9,
    EFFECT_WIND_LEAF = 10,
    EFFECT_FIRE = 12,
    EFFECT_BLAST = 13,
    EFFECT_SHAKE = 14,
    EFFECT_SKY_BODY = 16,
    EFFECT_FALLING_STAR = 17,
    EFFECT_SKILL_CUT_IN = 18,
    EFFECT_NAME_PLATE = 19,
    EFFECT_GEM = 101,
    EFFECT_SLEEP_MARK = 102,
    EFFECT_SKIP_MARK = 103,
    EFFECT_GEM_LANDED = 105,
    EFFECT_GEM_FLASH = 106,
};

struct EffectRecord {
    double x;
    double y;
    double speed;
    double angle;
    double speed_step;
    double angle_step;
    double angle_target;
    double speed_target;
    double alpha;
    int picture;
    int kind;
};

// The pool and the board's shake offsets it runs, in one record so an online
// game can save it and go back to it in one copy.
struct EffectState {
    EffectRecord effects[EFFECT_POOL_SIZE];
    double shake_x, shake_y;
};
extern EffectState effect_state;
inline constexpr EffectRecord (&effects)[EFFECT_POOL_SIZE] = effect_state.effects;
inline constexpr double& shake_x = effect_state.shake_x;
inline constexpr double& shake_y = effect_state.shake_y;

// Lowest free record; -1 on a full pool (nothing spawned; callers ignore it).
int spawn_effect(double x, double y, double angle, double speed, int picture, int kind,
                 double angle_step, double speed_step, double angle_target, double speed_target);
void advance_effects();     // first pass: move, fade, deliver gems, draw kinds below 100
void draw_top_effects();    // second pass: draw kinds above 100
void remove_piece();        // the piece on (cursor_col, cursor_row), with its vanishing effects
void clear_effects();       // every record free
int live_effect_count();
