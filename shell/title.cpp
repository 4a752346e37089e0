// SPDX-License-Identifier: GPL-3.0-or-later
// The Title: the hub every other scene returns to. Each visit fades in from
// black, resets the whole game set-up and starts the title music afresh.
#include "shell/assets.h"
#include "shell/fade.h"
#include "shell/input.h"
#include "shell/scenes.h"
#include "shell/shell_state.h"
#include "match/rules/match_model.h"
#include "menus/menu_screen.h"
#include "platform/platform.h"

constexpr int TITLE_ENTRIES = 6;
constexpr int EXIT_ENTRY = 5;

// Entries 0 (story) and 5 (leave) take the title music down with the picture;
// the others keep it playing into their scene.
static bool music_ends_with(int entry) { return entry == 0 || entry == EXIT_ENTRY; }

// O leaves for the online scene, outside the six entries, so the entries and
// menu_index keep their meaning. The Title never runs in an online game, so
// this need not be part of the shared state.
static bool leaving_for_online = false;

// The defaults every free battle and story run starts from. The seed falls
// between the counts and the seats, so the random sequence starts at the same
// point of the set-up on every visit.
void reset_game_setup(bool title_music) {
    story_chapter = 0;
    stage = 0;
    match_music = 1;
    cpu_level = 2;
    human_count = 1;
    cpu_count = 1;
    seats[0].is_cpu = 0;
    seats[1].is_cpu = 1;
    seed_random(frame_count);
    for (int s = 0; s < SEAT_COUNT; s++) {
        seats[s].colour = s + 1;
        seats[s].character = 0;
        seats[s].hp = 100;
        seats[s].charge = 0;
    }
    for (auto& column : board)
        for (int& cell : column) cell = EMPTY_CELL;
    talk_step = 0;
    if (title_music) start_music(0);
    reset_skill_used = 0;
}

static void read_title_keys() {
    if (key_pressed(KEY_UP) || key_pressed(KEY_LEFT)) menu_index = menu_previous(menu_index, TITLE_ENTRIES);
    if (key_pressed(KEY_RIGHT) || key_pressed(KEY_DOWN)) menu_index = menu_next(menu_index, TITLE_ENTRIES);
    if (back_pressed()) {
        menu_index = EXIT_ENTRY;
        play_effect(se.select);
    }
    if (key_pressed(KEY_Z)) {
        fading_out = 1;
        play_effect(se.enter);
    }
    if (key_pressed(KEY_O) && !fading_out) {
        leaving_for_online = true;
        fading_out = 1;
        play_effect(se.enter);
    }
}

static int entry_x(int entry) { return 320 + 5 * entry; }
static int entry_y(int entry) { return 120 + 40 * entry; }

void title_step() {
    if (menu_fade_in()) {
        reset_game_setup(true);
        leaving_for_online = false;
    }

    int fading_music = music_ends_with(menu_index) && !leaving_for_online ? 0 : -1;
    if (fade_out_step(fading_music)) {
        scene = leaving_for_online ? SCENE_ONLINE : menu_index + 2;
        leaving_for_online = false;
        finish_fade_out(fading_music);
    }

    set_draw_bright(fade, fade, fade);
    set_draw_blend(BLEND_NONE, 0);
    draw_picture(0, 0, pic.title, 0);

    // the second picture fades away as the story advances
    set_draw_blend(BLEND_ALPHA, 255 - story_progress() * 255 / 6);
    draw_picture(0, 0, pic.title2, 0);

    if (fade == 255) {
        read_title_keys();
        // the highlighted label is multiplied in a second time, at full strength
        set_draw_blend(BLEND_MULTIPLY, 255);
        draw_picture(entry_x(menu_index), entry_y(menu_index), pic.menu[menu_index], 1);
        draw_picture(280, 450, pic.menu2[menu_index], 1);
    }

    set_draw_blend(BLEND_MULTIPLY, 128);
    for (int i = 0; i < TITLE_ENTRIES; i++) draw_picture(entry_x(i), entry_y(i), pic.menu[i], 1);
}
