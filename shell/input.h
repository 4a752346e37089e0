// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard tables: DirectInput scan codes, pressed = first frame down.
#pragma once
#include "shell/shell_state.h"

enum KeyCode {
    KEY_ESC = 0x01,
    KEY_BACKSPACE = 0x0E,
    KEY_TAB = 0x0F,
    KEY_O = 0x18,
    KEY_ENTER = 0x1C,
    KEY_LCTRL = 0x1D,
    KEY_LSHIFT = 0x2A,
    KEY_Z = 0x2C,
    KEY_X = 0x2D,
    KEY_C = 0x2E,
    KEY_RSHIFT = 0x36,
    KEY_LALT = 0x38,
    KEY_SPACE = 0x39,
    KEY_F4 = 0x3E,
    KEY_PAD_ENTER = 0x9C,
    KEY_RCTRL = 0x9D,
    KEY_RALT = 0xB8,
    KEY_UP = 0xC8,
    KEY_LEFT = 0xCB,
    KEY_RIGHT = 0xCD,
    KEY_DOWN = 0xD0,
};

// Once per frame after read_key_states: count frames each key has been down.
void update_key_hold();

// The keys a player presses first, made the game's own before anything else
// sees them (a record, the online game): Enter and Space are Z, unless Alt is
// down (Alt+Enter switches full screen, and its Enter stays no Z until it is
// let go); Tab flips the assists and is not a key of the game. While a
// field takes typed text, Enter stays Enter (it confirms) and Space is a letter.
// Each source of keys keeps what a press needs between frames in its own fold.
struct KeyFold {
    bool enter_with_alt;   // the Enter held down went down with Alt
    bool tab_down;
};
void fold_player_keys(unsigned char* keys, KeyFold& fold);
// read_key_states and the fold of the machine's own keyboard; -1 when the
// keyboard cannot be read.
int read_player_keys(unsigned char* keys);

// Records made before Esc meant anything outside a match replay with the key
// rule they were made with: Esc then neither went back in the menus nor
// resumed from the pause. Set by a replay; never part of the game's state.
extern bool old_key_rule;
// X pressed, or Esc in a menu: the menus' "back".
bool back_pressed();
// Esc pressed where it means more than pausing a match (the menus, the pause).
bool esc_means_back();

inline bool key_pressed(int k) { return key_hold[k] == 1; }
inline bool key_held(int k) { return key_hold[k] != 0; }
inline bool ctrl_held() { return key_held(KEY_LCTRL) || key_held(KEY_RCTRL); }
inline bool ctrl_pressed() { return key_pressed(KEY_LCTRL) || key_pressed(KEY_RCTRL); }
inline bool shift_held() { return key_held(KEY_LSHIFT) || key_held(KEY_RSHIFT); }
// Alt+F4 reads the raw down-state of this frame, not the held counts.
inline bool alt_f4_down() {
    return (key_state[KEY_LALT] == 1 || key_state[KEY_RALT] == 1) && key_state[KEY_F4] == 1;
}
