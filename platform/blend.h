// SPDX-License-Identifier: GPL-3.0-or-later
// The draw state (blend mode, parameter, brightness) and the loops that lay a
// run of picture pixels over a run of screen pixels under it.
#pragma once
#include <cstdint>

// Lays `count` source pixels (0xAARRGGBB) over `count` screen pixels (0x00RRGGBB).
using BlendSpan = void (*)(uint32_t* dst, const uint32_t* src, int count);

// The loop for the current state; `trans` 1 weighs each pixel by the picture's
// alpha, 0 treats every pixel as opaque. nullptr when nothing would change.
BlendSpan current_blend_span(int trans);
// Whether a draw in the current state puts the picture's colours on the screen
// unchanged: no transparency, full brightness, and no blending or alpha at 255.
bool blend_copies(int trans);
