// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard layout rule (platform/key_layout.h) for SDL's keys.
#pragma once
#include "platform/key_layout.h"
#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>

// The game's scan code for the key at `scancode` whose label under the
// current layout is `keycode`; 0 for a key the game has no code for.
unsigned char game_key_of(SDL_Scancode scancode, SDL_Keycode keycode);
