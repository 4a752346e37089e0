// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers for the compositor tests: a known screen and in-memory pictures.
#pragma once
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/pictures.h"
#include <cstdint>
#include <vector>

inline void fill_screen(uint32_t colour) {
    for (uint32_t& pixel : screen_pixels) pixel = colour;
}

inline uint32_t screen_at(int x, int y) { return screen_pixels[y * SCREEN_WIDTH + x]; }

inline int make_picture(int width, int height, const std::vector<uint32_t>& pixels) {
    return add_picture(pixels.data(), width, height, width);
}

// Back to the state a run starts with, so tests do not lean on each other.
inline void reset_draw_state() {
    set_draw_blend(BLEND_NONE, 255);
    set_draw_bright(255, 255, 255);
}
