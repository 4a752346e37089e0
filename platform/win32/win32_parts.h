// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of the Windows back-end, each in a file of its own: keys by
// their place, XInput pads, the sound output and the program's messages.
#pragma once
#include "platform/gamepad.h"
#include <cstdint>
#include <string>

// Keys: the game's code (a DirectInput code) of a key from its scan code and
// extended flag as a key message carries them; 0 for keys the game has no
// code for. The table follows the keyboard layout (the Z/X/C rule) and is
// read again when the player changes layout.
void read_win32_keyboard_layout();
unsigned char game_key_of_scan(unsigned scan, bool extended);

// Pads: XInput's four slots, looked at every frame; a slot found empty is
// looked at again only now and then, since asking an empty slot is slow.
void xinput_open();
// What reads a slot: XInputGetState, or a test's stand-in with fake pads
// (nullptr puts XInputGetState back).
struct _XINPUT_STATE;
using XInputReader = unsigned long(__stdcall*)(unsigned long slot, _XINPUT_STATE* state);
void xinput_use_reader(XInputReader reader);
void xinput_add_keys(unsigned char* key_state);
// One XInput pad's buttons and left stick as the game's pad state (the stick's
// up is negative there, as on every other system). Button bits as XInput's.
void pad_state_from_xinput(uint16_t buttons, int16_t stick_x, int16_t stick_y, PadState& pad);

// Sound: waveOut at the mixer's rate, fed from a thread of its own; false
// when no device takes it, and the game plays silent.
bool win32_sound_open();
void win32_sound_close();
void win32_sound_lock();
void win32_sound_unlock();

// Messages: a program started without a console (from Explorer or the Start
// menu) has nowhere to print; what it would print on standard error is kept
// and shown in a message box when it ends with a failure. With a console, or
// with standard error led elsewhere (tests), lines go there as on Linux.
void win32_messages_start(const char* program);
void win32_messages_end(int status);
