// SPDX-License-Identifier: GPL-3.0-or-later
// Gamepads through SDL's game-controller layer, plugged in and out at any
// time; what a pad stands for is platform/gamepad.h's.
#pragma once
#include "platform/gamepad.h"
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
