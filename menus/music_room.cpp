// SPDX-License-Identifier: GPL-3.0-or-later
// The music room: any of the six pieces on request. A piece's title and
// picture show once the story has got far enough, or while it is playing.
#include "shell/assets.h"
#include "shell/fade.h"
#include "shell/input.h"
#include "shell/scenes.h"
#include "shell/shell_state.h"
#include "menus/menu_screen.h"
#include "menus/menu_state.h"
#include "platform/platform.h"

constexpr int PIECES = 6;
constexpr int BACK_ROW = 6;
constexpr int MUSIC_ROOM_ROWS = 7;
constexpr int PLACEHOLDER = 6;   // title cell and picture of a piece not yet revealed

// Story progress at which each piece's title shows.
constexpr int UNLOCKED_AT[PIECES] = {0, 1, 4, 6, 1, 6};

static constexpr int& music_played = menu_state.music_played;   // Z chose a piece: the row counts as unlocked

static int row_y(int row) { return 120 + 40 * row; }
static bool row_unlocked(int row) { return story_progress() >= UNLOCKED_AT[row]; }

static void draw_title(int row, bool shown) {
    draw_picture(10, row_y(row), pic.musicroom[shown ? row : PLACEHOLDER], 1);
}

static void draw_back_row() { draw_picture(10, 360, pic.option[4], 1); }

static void play_piece(int piece) {
    for (int p = 0; p < PIECES; p++) stop_sound(music[p]);
    start_music(piece);
}

static void read_music_room_keys() {
    // moving the cursor hides a piece that is only shown because it plays
    if (read_cursor_keys(MUSIC_ROOM_ROWS, BACK_ROW)) music_played = 0;
    if (key_pressed(KEY_Z)) {
        music_played = 1;
        if (menu_index == BACK_ROW) {
            fading_out = 1;
            play_effect(se.enter);
        } else {
            play_piece(menu_index);
        }
    }
}

static void draw_highlight() {
    if (menu_index == BACK_ROW) {
        draw_back_row();
        return;
    }
    bool shown = row_unlocked(menu_index) || music_played;
    draw_title(menu_index, shown);
    draw_picture(310, 70, pic.music[shown ? menu_index : PLACEHOLDER], 1);
}

void music_room_step() {
    menu_fade_in();

    // every piece fades with the screen: the one chosen here may be any of them
    if (fading_out) {
        fade -= 8;
        for (int p = 0; p < PIECES; p++) set_sound_volume(fade * bgm_volume / 100, music[p]);
        if (fade < 0) {
            fade = 0;
            fading_out = 0;
            scene = SCENE_TITLE;
            menu_index = 0;
            stop_all_music();
        }
    }

    draw_menu_screen(3);

    if (fade == 255) {
        read_music_room_keys();
        draw_highlight();
    }

    set_draw_blend(BLEND_ALPHA, fade / 2);
    for (int row = 0; row < PIECES; row++)
        draw_title(row, row_unlocked(row) || (music_played && row == menu_index));
    draw_back_row();
}
