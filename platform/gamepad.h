// SPDX-License-Identifier: GPL-3.0-or-later
// Gamepads through SDL's game-controller layer, plugged in and out at any
// time. A pad acts as the keys it stands for: its state is merged into the
// frame's key state, so every scene sees exactly what those keys would do.
// D-pad and left stick: arrows; A: Z; B: X; Y: C; X: Ctrl; the shoulder
// buttons: Shift; Start: Esc. Back and Start held together for a second
// quit the game as Alt+F4 does.
#pragma once
#include <SDL2/SDL_events.h>

// After SDL_Init: opens the controller layer; pads already plugged in arrive
// as device-added events. Without the layer the game plays on from the keyboard.
void gamepad_open();
void gamepad_close();
// Every event the window's loop takes: pads plugged in and out, and button
// taps shorter than a frame.
void gamepad_handle_event(const SDL_Event& event);
// Once a frame, after the keyboard: sets the key codes the pads hold down.
void gamepad_add_keys(unsigned char* key_state);

// The left stick counts as an arrow beyond this much of its travel (of 32767).
constexpr int STICK_DEAD_ZONE = 12000;
// Frames Back and Start must be held together to quit.
constexpr int QUIT_HOLD_FRAMES = 60;
