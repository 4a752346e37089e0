// SPDX-License-Identifier: GPL-3.0-or-later
// The staff roll after the ending: the logo, then three credit lines, each
// fading in and out on a fixed schedule of frames over music 5. The last line
// stays until the player leaves; Ctrl leaves at once, Z or X once it has begun.
#include "menus/staff_roll.h"
#include "menus/menu_screen.h"
#include "match/rules/match_model.h"
#include "shell/assets.h"
#include "shell/fade.h"
#include "shell/input.h"
#include "shell/scenes.h"
#include "shell/shell_state.h"
#include "platform/platform.h"
#include <algorithm>

constexpr int ROLL_MUSIC = 5;
constexpr int LAST_PHASE = 3;
constexpr int FADE_FRAMES = 60;

// One picture's schedule in frames of scene_timer: it fades in after
// `in_from`, is full from `full_from` to `full_to`, fades out until
// `out_to`, and the next phase follows once t passes `next_after`.
struct RollPhase { int in_from, full_from, full_to, out_to, next_after; };

constexpr RollPhase ROLL_PHASES[LAST_PHASE + 1] = {
    {60, 120, 900, 959, 960},       // the logo
    {1020, 1080, 1200, 1259, 1260}, // credit line 0
    {1260, 1320, 1800, 1859, 1860}, // credit line 1
    {1960, 2020, -1, -1, -1},       // credit line 2 stays
};

int staff_roll_alpha(int phase, int t) {
    if (phase < 0 || phase > LAST_PHASE) return 0;
    const RollPhase& p = ROLL_PHASES[phase];
    if (t > p.in_from && t < p.full_from) return (t - p.in_from) * 255 / FADE_FRAMES;
    if (t < p.full_from) return 0;
    if (p.full_to < 0 || t <= p.full_to) return 255;
    if (t <= p.out_to) return (p.full_to - t) * 255 / FADE_FRAMES + 255;
    return 0;
}

int staff_roll_next_phase(int phase, int t) {
    if (phase < LAST_PHASE && t > ROLL_PHASES[phase].next_after) return phase + 1;
    return phase;
}

static void draw_roll_picture(int phase, int t) {
    int alpha = staff_roll_alpha(phase, t);
    if (alpha <= 0) return;
    set_draw_blend(BLEND_ALPHA, alpha);
    if (phase == 0)
        draw_picture_rotated(320, 240, 200, 60, 1.0, 0, pic.title3, 1, 0);
    else
        draw_picture_rotated(320, 240, 200, 17, 1.0, 0, pic.staff[phase - 1], 1, 0);
}

void staff_roll_step() {
    if (menu_fade_in()) {
        talk_step = 0;
        start_music(ROLL_MUSIC);
    }
    if (fade_out_step(ROLL_MUSIC)) {
        scene = SCENE_TITLE;
        finish_fade_out(ROLL_MUSIC);
    }

    set_draw_bright(fade, fade, fade);
    set_draw_blend(BLEND_NONE, 0);
    draw_picture(0, 0, pic.flame2, 1);

    // Z and X only leave once the last line's phase has begun
    bool advance_key = key_held(KEY_Z) || key_held(KEY_X);
    if (fade == 255 && (ctrl_held() || (advance_key && talk_step > 2))) fading_out = 1;

    int t = scene_timer;
    draw_roll_picture(std::min(talk_step, LAST_PHASE), t);
    if (talk_step >= LAST_PHASE) {
        // the phase keeps counting once the last line is full, to no effect
        if (t >= ROLL_PHASES[LAST_PHASE].full_from) talk_step += 1;
    } else {
        talk_step = staff_roll_next_phase(talk_step, t);
    }
}
