// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's keyboard and gamepads in the game's terms: a key by its place
// (KeyboardEvent.code) and its label (KeyboardEvent.key), a pad by the Gamepad
// API's standard mapping. Plain functions, so tests feed them made-up events.
#pragma once
#include "platform/gamepad.h"

// The DirectInput code of the key at the place `code` names ("KeyZ",
// "ArrowUp", "Enter"); 0 for a place the game has no code for.
unsigned char place_of_key_code(const char* code);
// The game key a key event gives: by place, with the Z/X/C rule applied to
// the label the layout gives it (`key`, "z" or "Z" for a letter).
unsigned char game_key_of_event(const char* code, const char* key);
// Whether the page keeps the browser from acting on a key the game reads
// (Space and Enter never scroll); shortcuts with Ctrl or Meta and the
// function keys stay the browser's.
bool page_keeps_key(unsigned char game_key, bool ctrl_or_meta_held);

// The standard mapping's buttons: A B X Y, the shoulders, Back and Start, the D-pad.
constexpr int STANDARD_PAD_BUTTONS = 16;
// One pad read through the standard mapping into the game's pad state (its
// quit count is kept): buttons pressed or not, the left stick's axes -1 to 1.
void read_standard_pad(const bool* pressed, int button_count, const double* axes, int axis_count, PadState& pad);
