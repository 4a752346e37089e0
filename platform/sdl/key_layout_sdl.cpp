// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/key_layout.h"
#include "platform/keymap_sdl.h"

struct GameLetter {
    SDL_Scancode place;
    SDL_Keycode label;
    unsigned char code;
};

// the letters the game reads: confirm, cancel and the skill box
constexpr GameLetter GAME_LETTERS[] = {
    {SDL_SCANCODE_Z, SDLK_z, 0x2C},
    {SDL_SCANCODE_X, SDLK_x, 0x2D},
    {SDL_SCANCODE_C, SDLK_c, 0x2E},
};

static unsigned char code_by_place(SDL_Scancode scancode) {
    for (const KeyCode& key : KEYMAP)
        if (key.scancode == scancode) return key.code;
    return 0;
}

unsigned char game_key_of(SDL_Scancode scancode, SDL_Keycode keycode) {
    for (const GameLetter& letter : GAME_LETTERS)
        if (letter.place == scancode) return letter.code;
    for (const GameLetter& letter : GAME_LETTERS)
        if (letter.label == keycode) return letter.code;
    return code_by_place(scancode);
}
