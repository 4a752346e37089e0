// SPDX-License-Identifier: GPL-3.0-or-later
// The blend loops behind current_blend_span, open to the compositor's tests:
// the plain loops state the rules, the vector loops must match them bit for bit.
#pragma once
#include "platform/blend.h"
#include <cstdint>

// The draw state the loops read; set_draw_blend and set_draw_bright keep it.
struct BlendParams {
    int mode;                   // BLEND_NONE, BLEND_ALPHA, BLEND_ADD or BLEND_MULTIPLY
    uint32_t param;             // 0..255
    uint32_t red, green, blue;  // brightness, 0..255 each
};
extern BlendParams blend_params;

// One pixel at a time, for any mode.
BlendSpan plain_blend_span(int mode, bool trans, bool bright);
// Several pixels at a time on the vector unit, on the widest vectors up to
// `level` that the processor offers: 0 the ones every build can count on,
// 1 AVX2, 2 AVX-512. nullptr for a mode without a vector loop or a compiler
// without vector types.
BlendSpan vector_blend_span(int mode, bool trans, bool bright, int level);

// Whether the processor runs AVX2 code; the compositor's x86-64 fast paths ask.
bool processor_has_avx2();
bool processor_has_avx512bw();
