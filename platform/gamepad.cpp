// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gamepad.h"

namespace {

constexpr unsigned char KEY_ESC = 0x01, KEY_LCTRL = 0x1D, KEY_LSHIFT = 0x2A, KEY_RSHIFT = 0x36,
                        KEY_Z = 0x2C, KEY_X = 0x2D, KEY_C = 0x2E, KEY_LALT = 0x38, KEY_F4 = 0x3E,
                        KEY_UP = 0xC8, KEY_DOWN = 0xD0, KEY_LEFT = 0xCB, KEY_RIGHT = 0xCD;

constexpr unsigned char BUTTON_KEYS[PAD_BUTTONS] = {
    KEY_Z,        // A
    KEY_X,        // B
    KEY_LCTRL,    // X
    KEY_C,        // Y
    0,            // Back
    KEY_ESC,      // Start
    KEY_LSHIFT,   // left shoulder
    KEY_RSHIFT,   // right shoulder
    KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT,
};

}  // namespace

unsigned char key_of_pad_button(int button) { return button >= 0 && button < PAD_BUTTONS ? BUTTON_KEYS[button] : 0; }

void add_pad_keys(PadState& pad, unsigned char* key_state) {
    for (int b = 0; b < PAD_BUTTONS; b++)
        if (pad.held[b] && BUTTON_KEYS[b]) key_state[BUTTON_KEYS[b]] = 1;
    if (pad.stick_x < -STICK_DEAD_ZONE) key_state[KEY_LEFT] = 1;
    if (pad.stick_x > STICK_DEAD_ZONE) key_state[KEY_RIGHT] = 1;
    if (pad.stick_y < -STICK_DEAD_ZONE) key_state[KEY_UP] = 1;
    if (pad.stick_y > STICK_DEAD_ZONE) key_state[KEY_DOWN] = 1;
    pad.quit_hold = pad.held[PAD_BACK] && pad.held[PAD_START] ? pad.quit_hold + 1 : 0;
    // the frame loop ends the game on Alt+F4, from any scene
    if (pad.quit_hold >= QUIT_HOLD_FRAMES) key_state[KEY_LALT] = key_state[KEY_F4] = 1;
}
