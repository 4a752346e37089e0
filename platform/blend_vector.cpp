// SPDX-License-Identifier: GPL-3.0-or-later
// The blend loops four or eight pixels at a time on the machine's vector unit. Every
// channel gets a 16-bit lane, so the exact integer rules of the plain loops
// (blend.cpp) carry over unchanged: no lane value passes 65025 before its
// division, and over that range x / 255 truncated is (x + 1 + (x >> 8)) >> 8.
// Written with the compiler's vector types, the same code builds for SSE2,
// for AVX2 and AVX-512 (picked at run time where the processor has them) and for NEON; it
// keeps to the operations all of them do well (lane-wise arithmetic, widening
// bytes, shuffles within 128 bits). Compilers without vector types, and the
// multiply mode, use the plain loops.
#include "platform/blend_kernels.h"
#include "platform/platform.h"
#include <algorithm>

#if defined(__GNUC__) && (defined(__clang__) || __GNUC__ >= 12)

// the vectors only pass between inlined functions of this file, so the calling
// convention the compiler warns about never comes into play
#pragma GCC diagnostic ignored "-Wpsabi"

typedef uint8_t Quad __attribute__((vector_size(16)));       // four pixels, b g r a each
typedef uint16_t Lanes __attribute__((vector_size(32)));     // the same, a lane per channel
typedef uint8_t Octet __attribute__((vector_size(32)));      // eight pixels
typedef uint16_t WideLanes __attribute__((vector_size(64)));
typedef uint64_t LaneWords __attribute__((vector_size(32)));

#define ALWAYS_INLINE inline __attribute__((always_inline))

// Pixels in a vector of pixel type P.
template <typename P>
constexpr int pixels_in = (int)sizeof(P) / 4;

template <typename L>
static ALWAYS_INLINE L div255(const L& x) { return (x + 1 + (x >> 8)) >> 8; }

template <typename L, typename P>
static ALWAYS_INLINE L widen(const P& q) { return __builtin_convertvector(q, L); }
template <typename P, typename L>
static ALWAYS_INLINE P narrow(const L& x) { return __builtin_convertvector(x, P); }

// Each pixel's alpha lane copied over its four channel lanes.
static ALWAYS_INLINE Lanes alpha_lanes(const Lanes& x) {
    return __builtin_shufflevector(x, x, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
}
static ALWAYS_INLINE WideLanes alpha_lanes(const WideLanes& x) {
    return __builtin_shufflevector(x, x, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 19, 19, 19, 19, 23,
                                   23, 23, 23, 27, 27, 27, 27, 31, 31, 31, 31);
}

template <typename P>
static ALWAYS_INLINE P load(const uint32_t* p) {
    P q;
    __builtin_memcpy(&q, p, sizeof q);
    return q;
}

template <typename P>
static ALWAYS_INLINE void store(uint32_t* p, const P& q) { __builtin_memcpy(p, &q, sizeof q); }

// The same bytes seen as 32-bit pixels or as 64-bit halves of pixel pairs.
typedef uint32_t QuadWords __attribute__((vector_size(16)));
typedef uint64_t QuadHalves __attribute__((vector_size(16)));
typedef uint32_t OctetWords __attribute__((vector_size(32)));
typedef uint64_t OctetHalves __attribute__((vector_size(32)));
template <typename P>
struct PixelViews;
template <>
struct PixelViews<Quad> {
    typedef QuadWords Words;
    typedef QuadHalves Halves;
};
template <>
struct PixelViews<Octet> {
    typedef OctetWords Words;
    typedef OctetHalves Halves;
};
template <typename P>
using WordsOf = typename PixelViews<P>::Words;
template <typename P>
using HalvesOf = typename PixelViews<P>::Halves;

// The screen keeps no alpha: every fourth byte cleared.
template <typename P>
static ALWAYS_INLINE P colour_only(const P& q) { return (P)((WordsOf<P>)q & 0x00FFFFFFu); }

// Whether the bits of `mask` are clear, or all set, in every pixel; read off
// the raw bytes, before any widening.
template <typename P>
static ALWAYS_INLINE bool bits_clear(const P& q, uint32_t mask) {
    HalvesOf<P> h = (HalvesOf<P>)((WordsOf<P>)q & mask);
    uint64_t any = 0;
    for (int i = 0; i < (int)sizeof(P) / 8; i++) any |= h[i];
    return any == 0;
}
template <typename P>
static ALWAYS_INLINE bool bits_set(const P& q, uint32_t mask) {
    HalvesOf<P> h = (HalvesOf<P>)((WordsOf<P>)q & mask);
    uint64_t all = ~(uint64_t)0;
    for (int i = 0; i < (int)sizeof(P) / 8; i++) all &= h[i];
    return all == (mask | (uint64_t)mask << 32);
}

// The loops' fixed values, kept from one run to the next and made again only
// when the draw state changes (building them on every short run costs more
// than blending it).
struct VectorConstants {
    Lanes param, bright, fixed_weight;
    BlendParams made_for;
};
static constinit VectorConstants vector_constants = {{}, {}, {}, {-1, 0, 0, 0, 0}};

static const VectorConstants& constants_for(const BlendParams& p) {
    VectorConstants& k = vector_constants;
    const BlendParams& m = k.made_for;
    if (m.mode == p.mode && m.param == p.param && m.red == p.red && m.green == p.green && m.blue == p.blue) return k;
    const uint16_t param = (uint16_t)p.param, weight = p.mode == BLEND_NONE ? 255 : param;
    k.param = (Lanes){} + param;
    // blue, green, red and a full 255 for alpha, once per pixel
    uint64_t pixel_bright = p.blue | (uint64_t)p.green << 16 | (uint64_t)p.red << 32 | (uint64_t)255 << 48;
    k.bright = (Lanes)((LaneWords){} + pixel_bright);
    // without transparency every pixel weighs the same
    k.fixed_weight = (Lanes){} + weight;
    k.made_for = p;
    return k;
}

// The fixed values as the loop holds them, in registers: a copy through memory
// per run would stall on the way back in.
template <typename L>
struct LoopConstants {
    L param, bright, fixed_weight;
};

static ALWAYS_INLINE Lanes spread_over(const Lanes& x, Lanes) { return x; }
static ALWAYS_INLINE WideLanes spread_over(const Lanes& x, WideLanes) {
    return __builtin_shufflevector(x, x, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7,
                                   8, 9, 10, 11, 12, 13, 14, 15);
}

template <typename L>
static ALWAYS_INLINE LoopConstants<L> loop_constants(const BlendParams& p) {
    const VectorConstants& made = constants_for(p);
    return {spread_over(made.param, L{}), spread_over(made.bright, L{}), spread_over(made.fixed_weight, L{})};
}

// A vector of source pixels laid over as many screen pixels. `opaque` says
// that a pixel of full alpha (every pixel, without transparency) covers the
// screen fully. Vectors that change nothing (all transparent, or all black
// when adding) and vectors that cover the screen are found from the raw bytes;
// the blend itself would give the same pixels, only slower.
template <typename P, typename L, int Mode, bool Trans, bool Bright>
static ALWAYS_INLINE P blend_pixels(const P& s, const P& screen, const LoopConstants<L>& k, bool opaque) {
    if (Trans && bits_clear(s, 0xFF000000u)) return screen;
    if (Mode == BLEND_ADD && bits_clear(s, 0x00FFFFFFu)) return screen;
    // at full alpha every pixel weighs what it would without transparency
    const bool full_alpha = !Trans || bits_set(s, 0xFF000000u);
    opaque = opaque && full_alpha;
    L source = widen<L>(s);
    L weights = k.fixed_weight;
    if (!full_alpha) {
        weights = alpha_lanes(source);
        if (Mode != BLEND_NONE) weights = div255(weights * k.param);
    }
    if (opaque && !Bright) return colour_only(s);
    if (Bright) source = div255(source * k.bright);
    if (opaque) return colour_only(narrow<P>(source));
    L d = widen<L>(screen);
    L mixed;
    if (Mode == BLEND_ADD) {
        mixed = d + div255(source * weights);
        mixed = mixed > 255 ? 255 : mixed;
    } else {
        mixed = div255(source * weights + d * (255 - weights));
    }
    return colour_only(narrow<P>(mixed));
}

// A run of at least one vector's worth. The last vector is worked first, from
// the screen as it was, and stored last: where it overlaps the run's body both
// give the same pixels.
template <typename P, typename L, int Mode, bool Trans, bool Bright>
static ALWAYS_INLINE void blend_vectors(uint32_t* __restrict dst, const uint32_t* __restrict src, int count) {
    const BlendParams& p = blend_params;
    const LoopConstants<L> k = loop_constants<L>(p);
    const bool opaque = Mode != BLEND_ADD && (Mode == BLEND_NONE || p.param == 255);
    const int step = pixels_in<P>, last = count - step;
    P tail = blend_pixels<P, L, Mode, Trans, Bright>(load<P>(src + last), load<P>(dst + last), k, opaque);
    if (opaque)
        for (int i = 0; i < last; i += step)
            store(dst + i, blend_pixels<P, L, Mode, Trans, Bright>(load<P>(src + i), load<P>(dst + i), k, true));
    else
        for (int i = 0; i < last; i += step)
            store(dst + i, blend_pixels<P, L, Mode, Trans, Bright>(load<P>(src + i), load<P>(dst + i), k, false));
    store(dst + last, tail);
}

template <int Mode, bool Trans, bool Bright>
static ALWAYS_INLINE void blend_run(uint32_t* __restrict dst, const uint32_t* __restrict src, int count) {
    if (count < pixels_in<Quad>)
        plain_blend_span(Mode, Trans, Bright)(dst, src, count);
    else
        blend_vectors<Quad, Lanes, Mode, Trans, Bright>(dst, src, count);
}

template <int Mode, bool Trans, bool Bright>
static void vector_span(uint32_t* __restrict dst, const uint32_t* __restrict src, int count) {
    blend_run<Mode, Trans, Bright>(dst, src, count);
}

#if defined(__x86_64__) && !defined(__AVX2__)
// The same loops built for AVX2, for processors that have it.
template <int Mode, bool Trans, bool Bright>
__attribute__((target("avx2"))) static void wide_vector_span(uint32_t* __restrict dst, const uint32_t* __restrict src,
                                                              int count) {
    blend_run<Mode, Trans, Bright>(dst, src, count);
}

// Eight pixels at a time on AVX-512, the short runs four at a time.
template <int Mode, bool Trans, bool Bright>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) static void widest_vector_span(
    uint32_t* __restrict dst, const uint32_t* __restrict src, int count) {
    if (count < pixels_in<Octet>)
        blend_run<Mode, Trans, Bright>(dst, src, count);
    else
        blend_vectors<Octet, WideLanes, Mode, Trans, Bright>(dst, src, count);
}

static const int vector_level = processor_has_avx512bw() ? 2 : processor_has_avx2() ? 1 : 0;
#define VECTOR_SPAN(M, T, B)                                      \
    (std::min(level, vector_level) == 2   ? widest_vector_span<M, T, B> \
     : std::min(level, vector_level) == 1 ? wide_vector_span<M, T, B>   \
                                          : vector_span<M, T, B>)
#else
#define VECTOR_SPAN(M, T, B) vector_span<M, T, B>
#endif

template <int Mode>
static BlendSpan vector_span_for(bool trans, bool bright, int level) {
    if (trans) return bright ? VECTOR_SPAN(Mode, true, true) : VECTOR_SPAN(Mode, true, false);
    return bright ? VECTOR_SPAN(Mode, false, true) : VECTOR_SPAN(Mode, false, false);
}

BlendSpan vector_blend_span(int mode, bool trans, bool bright, int level) {
    switch (mode) {
    case BLEND_NONE: return vector_span_for<BLEND_NONE>(trans, bright, level);
    case BLEND_ALPHA: return vector_span_for<BLEND_ALPHA>(trans, bright, level);
    case BLEND_ADD: return vector_span_for<BLEND_ADD>(trans, bright, level);
    default: return nullptr;
    }
}

#else

BlendSpan vector_blend_span(int, bool, bool, int) { return nullptr; }

#endif

bool processor_has_avx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // may run from a static initialiser, before the compiler's own start-up code
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool processor_has_avx512bw() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl");
#else
    return false;
#endif
}
