// SPDX-License-Identifier: GPL-3.0-or-later
// Which game key a key of the player's keyboard gives. Keys count by their
// place on the keyboard, whatever their labels, so the arrows, Ctrl and Shift
// sit where they always do. The game's letters are the exception a German
// (QWERTZ) or French (AZERTY) player needs: a key in the place of Z, X or C
// still counts as that letter, and any other key labelled Z, X or C counts as
// its label. Each key gives one game key at most, on any layout.
#pragma once
#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>

// The game's scan code for the key at `scancode` whose label under the
// current layout is `keycode`; 0 for a key the game has no code for.
unsigned char game_key_of(SDL_Scancode scancode, SDL_Keycode keycode);
