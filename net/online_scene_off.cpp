// SPDX-License-Identifier: GPL-3.0-or-later
// The online scene of a build without online play: O on the Title still
// leads here, and the screen says plainly that this build has none. Any of
// Z, X and Esc goes back to the Title.
#include "net/online_scene.h"
#include "net/online_text.h"
#include "shell/assets.h"
#include "shell/fade.h"
#include "shell/input.h"
#include "shell/scenes.h"
#include "shell/shell_state.h"
#include "menus/menu_screen.h"
#include "platform/platform.h"

void online_scene_step() {
    load_online_sheets();
    menu_fade_in();
    if (fade_out_step(0)) {
        scene = SCENE_TITLE;
        finish_fade_out(0);
    }

    set_draw_blend(BLEND_NONE, 0);
    set_draw_bright(fade, fade, fade);
    draw_picture(0, 0, pic.flame3, 0);
    set_draw_blend(BLEND_ALPHA, 255);
    draw_picture(30, 28, online_menu_picture(WORD_HEADING), 1);
    draw_picture(40, 120, online_menu_picture(WORD_NO_ONLINE_PLAY), 1);
    draw_picture(40, 160, online_menu_picture(WORD_BACK_KEY), 1);

    if (fade == 255 && !fading_out && (key_pressed(KEY_Z) || key_pressed(KEY_X) || key_pressed(KEY_ESC))) {
        fading_out = 1;
        play_effect(se.enter);
    }
}

OnlineSceneView online_scene_view() {
    OnlineSceneView view;
    view.mode = "closed";
    view.field = "";
    view.phrase = -1;
    view.word = WORD_NO_ONLINE_PLAY;
    return view;
}
