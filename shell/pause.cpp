// SPDX-License-Identifier: GPL-3.0-or-later
// The pause: an overlay over a frozen match with two choices, resume or
// abandon. It has no fade of its own and leaves the match's state untouched.
#include "shell/assets.h"
#include "shell/fade.h"
#include "shell/input.h"
#include "shell/online_rules.h"
#include "shell/scenes.h"
#include "shell/shell_state.h"
#include "match/rules/match_model.h"
#include "match/view/effects.h"
#include "platform/platform.h"

constexpr int RESUME_CHOICE = 0;
constexpr int TITLE_CHOICE = 1;

bool pause_opened_this_frame = false;

// Leaves the match for the Title without counting it: no score, no save.
static void abandon_match() {
    // online, a guest's choice takes only that guest out; the host's ends the game
    if (online_game()) {
        online_pause_leave();
        if (online_game()) return;
    }
    match_phase = 0;
    fade = 0;
    scene_timer = 0;
    talk_step = 0;
    fading_out = 0;
    scene = SCENE_TITLE;
    stop_all_music();
    // gems still in flight must not land in the next match
    clear_effects();
    menu_index = 0;
}

static bool any_arrow_pressed() {
    return key_pressed(KEY_UP) || key_pressed(KEY_RIGHT) || key_pressed(KEY_LEFT) || key_pressed(KEY_DOWN);
}

void pause_step() {
    // the pause undoes the loop's increment so the match clock stands still
    scene_timer--;

    // drawn in whatever blend mode the frame's earlier drawing left
    set_draw_bright(255, 255, 255);
    draw_picture(100, 100, pic.pause[0], 1);

    if (any_arrow_pressed()) {
        pause_choice = 1 - pause_choice;
        play_effect(se.select);
    }
    if (key_pressed(KEY_X)) {
        pause_choice = TITLE_CHOICE;
        play_effect(se.select);
    }
    if (key_pressed(KEY_Z)) {
        play_effect(se.enter);
        if (pause_choice == RESUME_CHOICE)
            scene = SCENE_MATCH;
        else
            abandon_match();
    } else if (!pause_opened_this_frame && esc_means_back()) {
        // Esc again takes the player back into the match, whatever is lit
        play_effect(se.enter);
        scene = SCENE_MATCH;
    }
    pause_opened_this_frame = false;

    // the highlighted choice is drawn twice, so it stands out more opaque
    if (pause_choice == RESUME_CHOICE)
        draw_picture(120, 140, pic.pause[1], 1);
    else
        draw_picture(200, 140, pic.pause[2], 1);
    set_draw_blend(BLEND_ALPHA, 128);
    draw_picture(120, 140, pic.pause[1], 1);
    draw_picture(200, 140, pic.pause[2], 1);
}
