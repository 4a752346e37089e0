// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/key_layout_sdl.h"
#include "platform/sdl/keymap_sdl.h"

static unsigned char code_by_place(SDL_Scancode scancode) {
    for (const KeyCode& key : KEYMAP)
        if (key.scancode == scancode) return key.code;
    return 0;
}

unsigned char game_key_of(SDL_Scancode scancode, SDL_Keycode keycode) {
    char label = keycode >= SDLK_a && keycode <= SDLK_z ? (char)keycode : 0;
    return game_key_by_place_and_label(code_by_place(scancode), label);
}
