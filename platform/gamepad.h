// SPDX-License-Identifier: GPL-3.0-or-later
// Gamepads act as the keys they stand for: a pad's state is merged into the
// frame's key state, so every scene sees exactly what those keys would do.
// D-pad and left stick: arrows; A: Z; B: X; Y: C; X: Ctrl; the shoulder
// buttons: Shift; Start: Esc. Back and Start held together for a second
// quit the game as Alt+F4 does. Each system reads its pads into a PadState
// (platform/sdl/gamepad_sdl.cpp through SDL's game-controller layer).
#pragma once

// Buttons named as on an Xbox pad: A at the bottom, Y at the top.
enum PadButton {
    PAD_A, PAD_B, PAD_X, PAD_Y, PAD_BACK, PAD_START, PAD_LEFT_SHOULDER, PAD_RIGHT_SHOULDER,
    PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT, PAD_BUTTONS
};

struct PadState {
    bool held[PAD_BUTTONS];
    int stick_x, stick_y;   // the left stick, -32768 to 32767 each way, down and right positive
    int quit_hold;          // frames Back and Start have been down together
};

// The left stick counts as an arrow beyond this much of its travel (of 32767).
constexpr int STICK_DEAD_ZONE = 12000;
// Frames Back and Start must be held together to quit.
constexpr int QUIT_HOLD_FRAMES = 60;

// The game key a button stands for; 0 for Back, which only quits with Start.
unsigned char key_of_pad_button(int button);
// Once a frame for each pad, after the keyboard: sets the keys the pad holds
// down, and counts how long Back and Start have been held together.
void add_pad_keys(PadState& pad, unsigned char* key_state);
