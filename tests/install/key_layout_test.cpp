// SPDX-License-Identifier: GPL-3.0-or-later
// Keys by place, except the game's letters, which also follow their labels on
// layouts that move them.
#include "platform/sdl/key_layout_sdl.h"
#include <gtest/gtest.h>

namespace {

constexpr unsigned char Z = 0x2C, X = 0x2D, C = 0x2E;

struct Case {
    const char* layout;
    SDL_Scancode place;
    SDL_Keycode label;
    unsigned char code;
};

const Case CASES[] = {
    {"US", SDL_SCANCODE_Z, SDLK_z, Z},
    {"US", SDL_SCANCODE_C, SDLK_c, C},
    {"US", SDL_SCANCODE_Y, SDLK_y, 0x15},
    // QWERTZ: Z and Y change places; both give Z, Y gives nothing the game reads
    {"German", SDL_SCANCODE_Y, SDLK_z, Z},
    {"German", SDL_SCANCODE_Z, SDLK_y, Z},
    // AZERTY: the Z key sits where W is
    {"French", SDL_SCANCODE_W, SDLK_z, Z},
    {"French", SDL_SCANCODE_Z, SDLK_w, Z},
    {"French", SDL_SCANCODE_Q, SDLK_a, 0x10},
    {"French", SDL_SCANCODE_A, SDLK_q, 0x1E},
    // BÉPO: the key in C's place is labelled X and stays C; X's place (labelled Y) stays X
    {"BEPO", SDL_SCANCODE_C, SDLK_x, C},
    {"BEPO", SDL_SCANCODE_X, SDLK_y, X},
    {"BEPO", SDL_SCANCODE_H, SDLK_c, C},
    {"BEPO", SDL_SCANCODE_LEFTBRACKET, SDLK_z, Z},
    // keys that are no letters never move
    {"any", SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0x1D},
    {"any", SDL_SCANCODE_UP, SDLK_UP, 0xC8},
    {"any", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0x01},
    {"any", SDL_SCANCODE_F24, SDLK_F24, 0},
    {"any", SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, 0xDD},
};

TEST(KeyLayout, LettersFollowTheirPlaceThenTheirLabel) {
    for (const Case& c : CASES)
        EXPECT_EQ(game_key_of(c.place, c.label), c.code)
            << c.layout << ": scancode " << c.place << " labelled " << c.label;
}

}  // namespace
