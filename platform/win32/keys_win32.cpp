// SPDX-License-Identifier: GPL-3.0-or-later
// Keys by their place: a key message's scan code is the place, and the game's
// DirectInput codes are the scan codes themselves, with the extended keys
// (the arrows, the right-hand Ctrl and Alt, the keypad's Enter) 0x80 higher.
#include "platform/key_layout.h"
#include "platform/win32/win32_parts.h"
#include <windows.h>

namespace {

// [extended][scan]: the game key under the current layout
unsigned char key_table[2][128];

unsigned char place_code(unsigned scan, bool extended) {
    if (scan == 0 || scan >= 0x80) return 0;
    // Num Lock comes as an extended 0x45, Pause as a plain one: DirectInput
    // has them the other way round
    if (scan == 0x45) return extended ? 0x45 : 0xC5;
    return (unsigned char)(extended ? scan | 0x80 : scan);
}

}  // namespace

void read_win32_keyboard_layout() {
    for (int extended = 0; extended < 2; extended++)
        for (unsigned scan = 0; scan < 128; scan++) {
            UINT vk = MapVirtualKeyW(scan | (extended ? 0xE000 : 0), MAPVK_VSC_TO_VK_EX);
            char label = vk >= 'A' && vk <= 'Z' ? (char)(vk - 'A' + 'a') : 0;
            key_table[extended][scan] = game_key_by_place_and_label(place_code(scan, extended), label);
        }
}

unsigned char game_key_of_scan(unsigned scan, bool extended) {
    return scan < 128 ? key_table[extended ? 1 : 0][scan] : 0;
}
