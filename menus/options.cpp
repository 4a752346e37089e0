// SPDX-License-Identifier: GPL-3.0-or-later
// Options: window mode and the two volumes. Volumes are heard at once; the
// window mode applies from the next start. Leaving writes config.dat.
#include "shell/assets.h"
#include "shell/fade.h"
#include "shell/input.h"
#include "shell/scenes.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "menus/menu_screen.h"
#include "platform/platform.h"

enum OptionsEntry { WINDOW_ENTRY = 0, MUSIC_ENTRY = 1, EFFECTS_ENTRY = 2, BACK_ENTRY = 3 };
constexpr int OPTIONS_ENTRIES = 4;
constexpr int REPEAT_AFTER = 60;   // frames a side key is held before it repeats

// Every effect but select, enter and ready, which follow the setting while the
// screen is shown and so already have it.
constexpr int Sounds::* OTHER_EFFECTS[] = {
    &Sounds::black, &Sounds::skill_border, &Sounds::ground, &Sounds::zasiki, &Sounds::magic,
    &Sounds::change, &Sounds::daidara, &Sounds::elf, &Sounds::mandra, &Sounds::nekopan,
    &Sounds::river, &Sounds::charge, &Sounds::set, &Sounds::skill, &Sounds::star,
    &Sounds::start, &Sounds::talk, &Sounds::time, &Sounds::up, &Sounds::water,
    &Sounds::damage, &Sounds::die, &Sounds::sleep, &Sounds::wind,
};

static int entry_y(int entry) { return 120 + 40 * entry; }

// A side key acts when it goes down and, once held for a second, every frame.
static bool side_key_acts(int key) { return key_hold[key] == 1 || key_hold[key] > REPEAT_AFTER; }

static void set_music_volume(int percent) {
    bgm_volume = percent;
    set_sound_volume(volume_of(bgm_volume), music[0]);
    play_effect(se.select);
}

static void set_effects_volume(int percent) {
    se_volume = percent;
    set_sound_volume(volume_of(se_volume), se.select);
    set_sound_volume(volume_of(se_volume), se.enter);
    set_sound_volume(volume_of(se_volume), se.ready);
    play_effect(se.select);
}

// step is +1 (Right) or -1 (Left); a volume at its limit stays silent.
static void change_setting(int step) {
    switch (menu_index) {
    case WINDOW_ENTRY:
        windowed = 1 - windowed;
        play_effect(se.select);
        break;
    case MUSIC_ENTRY:
        if (step > 0 ? bgm_volume < 100 : bgm_volume > 0) set_music_volume(bgm_volume + step);
        break;
    case EFFECTS_ENTRY:
        if (step > 0 ? se_volume < 100 : se_volume > 0) set_effects_volume(se_volume + step);
        break;
    }
}

static void read_options_keys() {
    read_cursor_keys(OPTIONS_ENTRIES, BACK_ENTRY);
    if (key_pressed(KEY_Z) && menu_index == BACK_ENTRY) {
        fading_out = 1;
        play_effect(se.enter);
    }
    if (side_key_acts(KEY_RIGHT)) change_setting(+1);
    if (side_key_acts(KEY_LEFT)) change_setting(-1);
}

static void draw_label(int entry) { draw_picture(30, entry_y(entry), pic.option[entry + 1], 1); }
static void draw_window_value() { draw_picture(230, entry_y(WINDOW_ENTRY), pic.option[0], 1); }

static void draw_highlight() {
    switch (menu_index) {
    case WINDOW_ENTRY:
        // lit on the label in a window, on the full-screen value otherwise
        if (windowed == 1) draw_label(WINDOW_ENTRY);
        if (windowed == 0) draw_window_value();
        break;
    case MUSIC_ENTRY:
        draw_percent(bgm_volume, entry_y(MUSIC_ENTRY));
        draw_label(MUSIC_ENTRY);
        break;
    case EFFECTS_ENTRY:
        draw_percent(se_volume, entry_y(EFFECTS_ENTRY));
        draw_label(EFFECTS_ENTRY);
        break;
    case BACK_ENTRY:
        draw_label(BACK_ENTRY);
        break;
    }
}

// On leaving, every sound takes the new settings, then they are written.
static void apply_and_store_settings() {
    for (int piece = 0; piece < 6; piece++) set_sound_volume(volume_of(bgm_volume), music[piece]);
    for (int Sounds::* effect : OTHER_EFFECTS) set_sound_volume(volume_of(se_volume), se.*effect);
    store_settings();
}

void options_step() {
    menu_fade_in();

    if (fade_out_step(0)) {
        scene = SCENE_TITLE;
        finish_fade_out(0);
        apply_and_store_settings();
    }

    draw_menu_screen(4);

    if (fade == 255) {
        read_options_keys();
        draw_highlight();
        // the effects volume is heard once a second while it is selected
        if (menu_index == EFFECTS_ENTRY && scene_timer % 60 == 0) play_effect(se.ready);
    }

    set_draw_blend(BLEND_ALPHA, fade / 2);
    draw_window_value();
    for (int entry = 0; entry < OPTIONS_ENTRIES; entry++) draw_label(entry);
    draw_percent(bgm_volume, entry_y(MUSIC_ENTRY));
    draw_percent(se_volume, entry_y(EFFECTS_ENTRY));
}
