// SPDX-License-Identifier: GPL-3.0-or-later
// Blend rules, per drawn pixel with the picture's colour s and alpha sa:
//   e = sa with transparency on, otherwise 255; s is first multiplied by the
//   brightness / 255 per channel;
//   none:     dst = (s*e + dst*(255 - e)) / 255           (the parameter is ignored)
//   alpha:    a = e*param/255, dst = (s*a + dst*(255 - a)) / 255
//   add:      a = e*param/255, dst = min(255, dst + s*a/255)
//   multiply: a = e*param/255, dst = dst*(s*a + 255*(255 - a)) / (255*255)
// Rounding: every division truncates, as all of the game's integer arithmetic
// does. The formulas then give back s exactly at full strength and leave dst
// untouched at zero strength, and the shortcuts below rely on exactly that.
//
// The three channels are worked on together in 16-bit lanes of one 64-bit word
// (0x0000_00RR_00GG_00BB); no lane value ever passes 65025, so lanes never carry.
#include "platform/blend_kernels.h"
#include "platform/platform.h"
#include <array>

constinit BlendParams blend_params = {BLEND_NONE, 255, 255, 255, 255};

using ByteTable = std::array<uint32_t, 256>;

// v * level / 255 for every byte v, already moved to its channel's position
static constexpr ByteTable channel_table(uint32_t level, int shift) {
    ByteTable table{};
    for (uint32_t v = 0; v < 256; v++) table[v] = v * level / 255 << shift;
    return table;
}

static constinit ByteTable bright_red = channel_table(255, 16);
static constinit ByteTable bright_green = channel_table(255, 8);
static constinit ByteTable bright_blue = channel_table(255, 0);
// scaled_alpha[e] = e * param / 255
static constinit ByteTable scaled_alpha = channel_table(255, 0);

static uint32_t clamp_byte(int v) { return v < 0 ? 0 : v > 255 ? 255 : (uint32_t)v; }

void set_draw_blend(int mode, int param) {
    // an unknown mode draws as no blending
    blend_params.mode = mode == BLEND_ALPHA || mode == BLEND_ADD || mode == BLEND_MULTIPLY ? mode : BLEND_NONE;
    if (clamp_byte(param) == blend_params.param) return;
    blend_params.param = clamp_byte(param);
    scaled_alpha = channel_table(blend_params.param, 0);
}

void set_draw_bright(int r, int g, int b) {
    BlendParams& p = blend_params;
    if (clamp_byte(r) == p.red && clamp_byte(g) == p.green && clamp_byte(b) == p.blue) return;
    p.red = clamp_byte(r), p.green = clamp_byte(g), p.blue = clamp_byte(b);
    bright_red = channel_table(p.red, 16);
    bright_green = channel_table(p.green, 8);
    bright_blue = channel_table(p.blue, 0);
}

static BlendParams kept_params;
void keep_draw_state() { kept_params = blend_params; }
void restore_draw_state() {
    set_draw_blend(kept_params.mode, (int)kept_params.param);
    set_draw_bright((int)kept_params.red, (int)kept_params.green, (int)kept_params.blue);
}

constexpr uint64_t LANE_ONES = 0x0000000100010001ull;
constexpr uint64_t LANE_LOW_BYTES = 0x000000FF00FF00FFull;
constexpr uint64_t LANE_BIT_8 = 0x0000010001000100ull;

static inline uint64_t spread(uint32_t p) {
    return (p & 0xFFu) | (uint64_t)(p & 0xFF00u) << 8 | (uint64_t)(p & 0xFF0000u) << 16;
}

static inline uint32_t pack(uint64_t x) {
    return (uint32_t)(x & 0xFF) | (uint32_t)(x >> 8 & 0xFF00) | (uint32_t)(x >> 16 & 0xFF0000);
}

// x / 255 truncated in every lane; exact for lane values 0..65025.
static inline uint64_t lanes_div255(uint64_t x) {
    return (x + LANE_ONES + (x >> 8 & LANE_LOW_BYTES)) >> 8 & LANE_LOW_BYTES;
}

static inline uint32_t brighten(uint32_t s) {
    return bright_red[s >> 16 & 0xFF] | bright_green[s >> 8 & 0xFF] | bright_blue[s & 0xFF];
}

static inline uint32_t mix(uint32_t s, uint32_t d, uint32_t a) {
    return pack(lanes_div255(spread(s) * a + spread(d) * (255 - a)));
}

// One pixel by the rules above; a is the pixel's weight, above 0.
template <int Mode>
static inline uint32_t blend_pixel(uint32_t s, uint32_t d, uint32_t a) {
    if (Mode == BLEND_ADD) {
        uint64_t sum = spread(d) + (a == 255 ? spread(s) : lanes_div255(spread(s) * a));
        // lanes that passed 255 have bit 8 set: fill them with 255
        uint64_t over = (sum & LANE_BIT_8) >> 8;
        return pack((sum | over * 0xFF) & LANE_LOW_BYTES);
    }
    if (Mode == BLEND_MULTIPLY) {
        // per channel s*a + 255*(255 - a), at most 65025
        uint64_t factor = spread(s) * a + (uint64_t)(255 * (255 - a)) * LANE_ONES;
        uint32_t r = (d >> 16 & 0xFF) * (uint32_t)(factor >> 32 & 0xFFFF) / 65025;
        uint32_t g = (d >> 8 & 0xFF) * (uint32_t)(factor >> 16 & 0xFFFF) / 65025;
        uint32_t b = (d & 0xFF) * (uint32_t)(factor & 0xFFFF) / 65025;
        return r << 16 | g << 8 | b;
    }
    return a == 255 ? s & 0xFFFFFF : mix(s, d, a);
}

template <int Mode, bool Trans, bool Bright>
static void plain_span(uint32_t* __restrict dst, const uint32_t* __restrict src, int count) {
    const uint32_t param = blend_params.param;
    for (int i = 0; i < count; i++) {
        uint32_t s = src[i];
        uint32_t e = Trans ? s >> 24 : 255;
        // no blending weighs by the alpha alone; the other modes scale it by the parameter
        uint32_t a = Mode == BLEND_NONE ? e : Trans ? scaled_alpha[e] : param;
        if (a == 0) continue;
        if (Bright) s = brighten(s);
        dst[i] = blend_pixel<Mode>(s, dst[i], a);
    }
}

template <bool Trans, bool Bright>
static BlendSpan plain_span_for(int mode) {
    switch (mode) {
    case BLEND_ALPHA: return plain_span<BLEND_ALPHA, Trans, Bright>;
    case BLEND_ADD: return plain_span<BLEND_ADD, Trans, Bright>;
    case BLEND_MULTIPLY: return plain_span<BLEND_MULTIPLY, Trans, Bright>;
    default: return plain_span<BLEND_NONE, Trans, Bright>;
    }
}

BlendSpan plain_blend_span(int mode, bool trans, bool bright) {
    if (trans) return bright ? plain_span_for<true, true>(mode) : plain_span_for<true, false>(mode);
    return bright ? plain_span_for<false, true>(mode) : plain_span_for<false, false>(mode);
}

BlendSpan current_blend_span(int trans) {
    const BlendParams& p = blend_params;
    // the blending modes at parameter 0 leave every screen pixel as it was
    if (p.mode != BLEND_NONE && p.param == 0) return nullptr;
    bool bright = p.red != 255 || p.green != 255 || p.blue != 255;
    BlendSpan vector = vector_blend_span(p.mode, trans != 0, bright, 2);
    return vector ? vector : plain_blend_span(p.mode, trans != 0, bright);
}

bool blend_copies(int trans) {
    const BlendParams& p = blend_params;
    bool full_bright = p.red == 255 && p.green == 255 && p.blue == 255;
    return !trans && full_bright && (p.mode == BLEND_NONE || (p.mode == BLEND_ALPHA && p.param == 255));
}
