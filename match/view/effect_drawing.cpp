// SPDX-License-Identifier: GPL-3.0-or-later
// The look of every effect kind: blend, anchor, scale and turn.
#include "match/view/effect_drawing.h"
#include "shell/assets.h"
#include "shell/shell_state.h"
#include "platform/platform.h"
#include <cmath>

// A screen coordinate truncated toward zero; far-off effects (or a broken
// record) stay far off instead of wrapping around.
static int effect_pixel(double v) {
    if (!(v > -1000000.0)) return -1000000;
    if (v > 1000000.0) return 1000000;
    return (int)v;
}

// The picture's centre on (x, y).
static void draw_centred(int picture, double x, double y, int w, int h, double scale, double rotation, int trans,
                         int turn) {
    draw_picture_rotated(effect_pixel(x), effect_pixel(y), w / 2, h / 2, scale, rotation, picture, trans, turn);
}

static void draw_plain(const EffectRecord& e, int w, int h, double rotation) {
    draw_centred(e.picture, e.x, e.y, w, h, 1.0, rotation, 1, 0);
}

// Spinning pictures turn 8 degrees a frame with the match clock.
static double spin() { return scene_timer * 8.0 / 180.0 * M_PI; }

static void draw_cut_in(const EffectRecord& e, int a, int w, int h) {
    bool right = e.x >= 320;
    set_draw_blend(BLEND_ALPHA, a);
    draw_centred(e.picture, e.x, e.y, w, h, 1.0, 0, 1, right ? 1 : 0);
    int cell = 2 * menu_index;
    if (cell >= 0 && cell < 60) draw_picture_rotated(right ? 515 : 320, 300, 200, 12, 1.0, 0, pic.skill[cell], 1, 0);
}

void draw_effect(const EffectRecord& e, int a, int w, int h) {
    switch (e.kind) {
    case EFFECT_BURST:
        set_draw_blend(BLEND_ADD, a);
        draw_centred(e.picture, e.x, e.y, w, h, 1.0 - a / 255.0, e.angle - M_PI / 2, 1, 0);
        break;
    case EFFECT_FADE:
        set_draw_blend(BLEND_ALPHA, a);
        draw_plain(e, w, h, e.angle);
        break;
    case EFFECT_LEAF:
        set_draw_blend(BLEND_ALPHA, a / 2);
        draw_plain(e, w, h, 0);
        break;
    case EFFECT_RIVER:
        // the river's bottom, and its surface mirrored about the middle of the screen
        set_draw_blend(BLEND_ALPHA, a / 4);
        draw_centred(e.picture, e.x, e.y, w, h, 1.0, 0, 0, 0);
        draw_picture_rotated(effect_pixel(e.x), effect_pixel(2 * e.y - 240), w / 2, h, 1.0, 0, pic.river_top, 0, 0);
        break;
    case EFFECT_WIND_LEAF:
        // a fainter ghost one step behind
        set_draw_blend(BLEND_ALPHA, a / 2);
        draw_plain(e, w, h, 0);
        set_draw_blend(BLEND_ALPHA, a / 4);
        draw_centred(e.picture, e.x - cos(e.angle) * e.speed, e.y - sin(e.angle) * e.speed, w, h, 1.0, 0, 1, 0);
        break;
    case EFFECT_FIRE:
        set_draw_blend(BLEND_ADD, a / 4);
        draw_centred(e.picture, e.x, e.y, w, h, 1.0, 0, 0, 0);
        draw_centred(e.picture, e.x, 2 * e.y - 240, w, h, 1.0, 0, 0, 1);
        break;
    case EFFECT_SHAKE:
        break;
    case EFFECT_SKY_BODY:
        set_draw_blend(BLEND_ADD, a);
        draw_plain(e, w, h, e.angle - M_PI / 2);
        break;
    case EFFECT_FALLING_STAR:
        set_draw_blend(BLEND_ADD, a / 2);
        draw_plain(e, w, h, spin());
        break;
    case EFFECT_SKILL_CUT_IN:
        draw_cut_in(e, a, w, h);
        break;
    case EFFECT_NAME_PLATE:
        set_draw_blend(BLEND_ALPHA, a);
        draw_plain(e, w, h, 0);
        break;
    case EFFECT_GEM:
        // charge gems glow, damage gems are solid
        set_draw_blend(e.angle_step == 0 ? BLEND_ADD : BLEND_ALPHA, a);
        draw_picture_rotated(effect_pixel(e.x), effect_pixel(e.y), 8, 8, 1.0, spin(), e.picture, 1, 0);
        break;
    case EFFECT_SLEEP_MARK:
        set_draw_blend(BLEND_ALPHA, a);
        draw_centred(e.picture, e.x, e.y, w, h, 1.0 - a / 510.0, e.angle, 1, 0);
        break;
    case EFFECT_SKIP_MARK:
        set_draw_blend(BLEND_ALPHA, a);
        draw_plain(e, w, h, 0);
        break;
    case EFFECT_GEM_LANDED:
        set_draw_blend(BLEND_ADD, a);
        draw_plain(e, w, h, e.angle);
        break;
    case EFFECT_GEM_FLASH:
        set_draw_blend(BLEND_ADD, a);
        draw_centred(e.picture, e.x, e.y, w, h, 1.0 - a / 255.0, e.angle - M_PI / 2, 1, 0);
        break;
    default:
        // spirits, blasts and any other kind under 100 share the plain look;
        // other kinds over 100 are never drawn
        if (e.kind < 100) {
            set_draw_blend(BLEND_ALPHA, a);
            draw_plain(e, w, h, e.angle - M_PI / 2);
        }
        break;
    }
}
