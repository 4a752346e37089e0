// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/key_layout.h"

struct GameLetter {
    unsigned char place;   // the letter's own place, by its code
    char label;
};

// the letters the game reads: confirm, cancel and the skill box
constexpr GameLetter GAME_LETTERS[] = {
    {0x2C, 'z'},
    {0x2D, 'x'},
    {0x2E, 'c'},
};

unsigned char game_key_by_place_and_label(unsigned char place, char label) {
    for (const GameLetter& letter : GAME_LETTERS)
        if (letter.place == place) return letter.place;
    for (const GameLetter& letter : GAME_LETTERS)
        if (letter.label == label) return letter.place;
    return place;
}
