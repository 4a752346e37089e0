// SPDX-License-Identifier: GPL-3.0-or-later
// Records: the score table, the story completion, resetting the saved data,
// and back. HighScores lists the fifteen rows of the table. Music 0 plays on
// through both screens.
#include "shell/assets.h"
#include "shell/fade.h"
#include "shell/input.h"
#include "shell/scenes.h"
#include "shell/shell_state.h"
#include "menus/menu_screen.h"
#include "menus/save_file.h"
#include "platform/platform.h"

enum RecordsEntry { SCORES_ENTRY = 0, COMPLETION_ENTRY = 1, RESET_ENTRY = 2, BACK_ENTRY = 3 };
constexpr int RECORDS_ENTRIES = 4;
constexpr int SCORE_ROWS = 15;

static int entry_y(int entry) { return 120 + 40 * entry; }

static int entry_label(int entry) { return entry == BACK_ENTRY ? pic.option[4] : pic.result[entry]; }

static void draw_entry(int entry) { draw_picture(30, entry_y(entry), entry_label(entry), 1); }

// Completion of the story in per cent, truncated: 0, 16, 33, 50, 66, 83, 100.
static int completion_percent() { return (int)(story_progress() * 100.0 / 6.0); }

static void read_records_keys() {
    read_cursor_keys(RECORDS_ENTRIES, BACK_ENTRY);
    if (key_pressed(KEY_Z) && menu_index != COMPLETION_ENTRY) {
        fading_out = 1;
        // the reset sounds different: it clears the records at once, unasked
        play_effect(menu_index == RESET_ENTRY ? se.black : se.enter);
    }
}

void records_step() {
    menu_fade_in();

    // music 0 goes on into the high-score table, and fades only towards the Title
    int fading_music = menu_index == SCORES_ENTRY ? -1 : 0;
    if (fade_out_step(fading_music)) {
        if (menu_index == SCORES_ENTRY) {
            scene = SCENE_HIGH_SCORES;
        } else {
            if (menu_index == RESET_ENTRY) reset_save();
            scene = SCENE_TITLE;
        }
        finish_fade_out(fading_music);
    }

    draw_menu_screen(2);

    if (fade == 255) {
        read_records_keys();
        draw_entry(menu_index);
        if (menu_index == COMPLETION_ENTRY) draw_percent(completion_percent(), entry_y(COMPLETION_ENTRY));
    }

    set_draw_blend(BLEND_ALPHA, fade / 2);
    for (int entry = 0; entry < RECORDS_ENTRIES; entry++) draw_entry(entry);
}

void high_scores_step() {
    menu_fade_in();
    if (fade_out_step(-1)) {
        scene = SCENE_RECORDS;
        finish_fade_out(-1);
    }

    set_draw_blend(BLEND_NONE, 0);
    set_draw_bright(fade, fade, fade);
    draw_picture(0, 0, pic.flame3, 0);
    draw_picture(30, 20, pic.result[0], 1);

    if (fade == 255 && (key_pressed(KEY_Z) || back_pressed())) {
        fading_out = 1;
        play_effect(se.enter);
    }

    for (int i = 0; i < SCORE_ROWS; i++) {
        int y = 60 + 26 * i;
        draw_picture(100, y, pic.highscore[i], 1);
        draw_number(save_data[i + 1], 400, y);
    }
    draw_picture(30, 450, pic.option[4], 1);
}
