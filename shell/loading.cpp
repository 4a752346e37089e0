// SPDX-License-Identifier: GPL-3.0-or-later
// The first scene of every run: one asset step a frame behind the sliding
// loading picture, then a fade to black into the Title.
#include "shell/assets.h"
#include "shell/scenes.h"
#include "shell/shell_state.h"
#include "platform/platform.h"

void loading_step() {
    int t = scene_timer;
    if (t >= 1 && t <= LOADING_STEPS) perform_loading_step(t);
    if (t > LOADING_STEPS && fade > 0) {
        fade -= 6;
        if (fade < 0) {
            fade = 0;
            scene = SCENE_TITLE;
        }
    }
    set_draw_bright(fade, fade, fade);
    draw_picture(480 - t, 450, pic.load, 1);
}
