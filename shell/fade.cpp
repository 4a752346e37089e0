// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/fade.h"
#include "shell/assets.h"
#include "shell/shell_state.h"
#include "platform/platform.h"

bool fade_in_step() {
    if (fade >= 255) return false;
    fade += 4;
    if (fade <= 255) return false;
    fade = 255;
    return true;
}

bool fade_out_step(int piece) {
    if (!fading_out) return false;
    fade -= 8;
    if (piece >= 0) set_sound_volume(fade * bgm_volume / 100, music[piece]);
    if (fade >= 0) return false;
    fade = 0;
    fading_out = 0;
    return true;
}

void finish_fade_out(int piece) {
    if (piece >= 0) {
        stop_sound(music[piece]);
        set_sound_volume(volume_of(bgm_volume), music[piece]);
    }
    menu_index = 0;
}

int menu_previous(int index, int count) {
    play_effect(se.select);
    return index == 0 ? count - 1 : index - 1;
}

int menu_next(int index, int count) {
    play_effect(se.select);
    return index == count - 1 ? 0 : index + 1;
}

void stop_all_music() {
    for (int piece = 0; piece < 6; piece++) {
        stop_sound(music[piece]);
        set_sound_volume(volume_of(bgm_volume), music[piece]);
    }
}

void play_effect(int sound) { play_sound(sound, 1, 1); }

void start_music(int piece) {
    play_sound(music[piece], 3, 1);
    set_sound_loop_position(MUSIC_LOOP_MS[piece], music[piece]);
}
