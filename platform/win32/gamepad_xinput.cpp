// SPDX-License-Identifier: GPL-3.0-or-later
// XInput pads (xinput9_1_0, on every Windows since Vista): four slots, read
// once a frame, so a pad plugged in while playing joins within a second.
#include "platform/win32/win32_parts.h"
#include <windows.h>
#include <xinput.h>

namespace {

constexpr int SLOTS = 4;
// frames between looks at a slot that held no pad
constexpr int EMPTY_SLOT_WAIT = 60;

XInputReader read_slot = XInputGetState;
PadState pads[SLOTS];
bool connected[SLOTS];
int next_look[SLOTS];
int frame;

// XInput's button bits in PadButton order
constexpr uint16_t XINPUT_BITS[PAD_BUTTONS] = {
    XINPUT_GAMEPAD_A, XINPUT_GAMEPAD_B, XINPUT_GAMEPAD_X, XINPUT_GAMEPAD_Y,
    XINPUT_GAMEPAD_BACK, XINPUT_GAMEPAD_START, XINPUT_GAMEPAD_LEFT_SHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER,
    XINPUT_GAMEPAD_DPAD_UP, XINPUT_GAMEPAD_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_RIGHT,
};

}  // namespace

void pad_state_from_xinput(uint16_t buttons, int16_t stick_x, int16_t stick_y, PadState& pad) {
    for (int b = 0; b < PAD_BUTTONS; b++) pad.held[b] = (buttons & XINPUT_BITS[b]) != 0;
    pad.stick_x = stick_x;
    // XInput counts up as positive; -32768 turned over stays in range
    pad.stick_y = stick_y == -32768 ? 32767 : -stick_y;
}

void xinput_use_reader(XInputReader reader) { read_slot = reader ? reader : XInputGetState; }

void xinput_open() {
    for (int i = 0; i < SLOTS; i++) {
        pads[i] = PadState{};
        connected[i] = false;
        next_look[i] = 0;
    }
    frame = 0;
}

void xinput_add_keys(unsigned char* key_state) {
    frame++;
    for (int i = 0; i < SLOTS; i++) {
        if (!connected[i] && frame < next_look[i]) continue;
        XINPUT_STATE state;
        if (read_slot((DWORD)i, &state) != ERROR_SUCCESS) {
            connected[i] = false;
            pads[i] = PadState{};
            next_look[i] = frame + EMPTY_SLOT_WAIT;
            continue;
        }
        connected[i] = true;
        pad_state_from_xinput(state.Gamepad.wButtons, state.Gamepad.sThumbLX, state.Gamepad.sThumbLY, pads[i]);
        add_pad_keys(pads[i], key_state);
    }
}
