// SPDX-License-Identifier: GPL-3.0-or-later
#include "menus/menu_screen.h"
#include "menus/menu_state.h"
#include "shell/assets.h"
#include "shell/fade.h"
#include "shell/input.h"
#include "shell/shell_state.h"
#include "platform/platform.h"

MenuState menu_state;

bool menu_fade_in() { return !fading_out && fade_in_step(); }

bool read_cursor_keys(int count, int back) {
    bool acted = false;
    if (key_pressed(KEY_UP)) {
        menu_index = menu_previous(menu_index, count);
        acted = true;
    }
    if (key_pressed(KEY_DOWN)) {
        menu_index = menu_next(menu_index, count);
        acted = true;
    }
    if (back_pressed()) {
        menu_index = back;
        play_effect(se.select);
        acted = true;
    }
    return acted;
}

int story_progress() {
    int progress = save_data[0];
    return progress < 0 ? 0 : progress > 6 ? 6 : progress;
}

void draw_menu_screen(int heading) {
    set_draw_blend(BLEND_NONE, 0);
    set_draw_bright(fade, fade, fade);
    draw_picture(0, 0, pic.flame3, 0);
    draw_picture(30, 30, pic.menu3[heading], 1);
}

void draw_percent(int value, int y) {
    draw_number(value, 286, y);
    draw_picture(314, y, pic.p, 1);
}
