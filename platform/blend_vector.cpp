// The blend loops four pixels at a time on the machine's vector unit. Every
// channel gets a 16-bit lane, so the exact integer rules of the plain loops
// (blend.cpp) carry over unchanged: no lane value passes 65025 before its
// division, and over that range x / 255 truncated is (x + 1 + (x >> 8)) >> 8.
// Written with the compiler's vector types, the same code builds for SSE2,
// for AVX2 (picked at run time where the processor has it) and for NEON; it
// keeps to the operations all of them do well (lane-wise arithmetic, widening
// bytes, shuffles within 128 bits). Compilers without vector types, and the
// multiply mode, use the plain loops.
#include "platform/blend_kernels.h"
#include "platform/platform.h"

#if defined(__GNUC__) && (defined(__clang__) || __GNUC__ >= 12)

// the vectors only pass between inlined functions of this file, so the calling
// convention the compiler warns about never comes into play
#pragma GCC diagnostic ignored "-Wpsabi"

typedef uint8_t Quad __attribute__((vector_size(16)));       // four pixels, b g r a each
typedef uint16_t Lanes __attribute__((vector_size(32)));     // the same, a lane per channel
typedef uint64_t LaneWords __attribute__((vector_size(32)));

constexpr int VECTOR_PIXELS = 4;
static_assert(sizeof(Lanes) == 4 * VECTOR_PIXELS * sizeof(uint16_t) && sizeof(Quad) == 4 * VECTOR_PIXELS);

#define ALWAYS_INLINE inline __attribute__((always_inline))

static ALWAYS_INLINE Lanes div255(const Lanes& x) { return (x + 1 + (x >> 8)) >> 8; }

static ALWAYS_INLINE Lanes widen(const Quad& q) { return __builtin_convertvector(q, Lanes); }
static ALWAYS_INLINE Quad narrow(const Lanes& x) { return __builtin_convertvector(x, Quad); }

// Each pixel's alpha lane copied over its four channel lanes.
static ALWAYS_INLINE Lanes alpha_lanes(const Lanes& x) {
    return __builtin_shufflevector(x, x, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
}

static ALWAYS_INLINE Quad load(const uint32_t* p) {
    Quad q;
    __builtin_memcpy(&q, p, sizeof q);
    return q;
}

static ALWAYS_INLINE void store(uint32_t* p, const Quad& q) { __builtin_memcpy(p, &q, sizeof q); }

typedef uint32_t QuadWords __attribute__((vector_size(16)));
typedef uint64_t QuadHalves __attribute__((vector_size(16)));

// The screen keeps no alpha: every fourth byte cleared.
static ALWAYS_INLINE Quad colour_only(const Quad& q) { return (Quad)((QuadWords)q & 0x00FFFFFFu); }

// Whether the bits of `mask` are clear, or all set, in each of the four pixels;
// read off the raw bytes, before any widening.
static ALWAYS_INLINE bool bits_clear(const Quad& q, uint32_t mask) {
    QuadHalves h = (QuadHalves)((QuadWords)q & mask);
    return (h[0] | h[1]) == 0;
}
static ALWAYS_INLINE bool bits_set(const Quad& q, uint32_t mask) {
    QuadHalves h = (QuadHalves)((QuadWords)q & mask);
    return (h[0] & h[1]) == (mask | (uint64_t)mask << 32);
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
struct LoopConstants {
    Lanes param, bright, fixed_weight;
};

// Four source pixels laid over four screen pixels. `opaque` says that a pixel
// of full alpha (every pixel, without transparency) covers the screen fully.
// Quads that change nothing (all transparent, or all black when adding) and
// quads that cover the screen are found from the raw bytes; the blend itself
// would give the same pixels, only slower.
template <int Mode, bool Trans, bool Bright>
static ALWAYS_INLINE Quad blend_four(const Quad& s, const Quad& screen, const LoopConstants& k, bool opaque) {
    if (Trans && bits_clear(s, 0xFF000000u)) return screen;
    if (Mode == BLEND_ADD && bits_clear(s, 0x00FFFFFFu)) return screen;
    // at full alpha every pixel weighs what it would without transparency
    const bool full_alpha = !Trans || bits_set(s, 0xFF000000u);
    opaque = opaque && full_alpha;
    Lanes source = widen(s);
    Lanes weights = k.fixed_weight;
    if (!full_alpha) {
        weights = alpha_lanes(source);
        if (Mode != BLEND_NONE) weights = div255(weights * k.param);
    }
    if (opaque && !Bright) return colour_only(s);
    if (Bright) source = div255(source * k.bright);
    if (opaque) return colour_only(narrow(source));
    Lanes d = widen(screen);
    Lanes mixed;
    if (Mode == BLEND_ADD) {
        mixed = d + div255(source * weights);
        mixed = mixed > 255 ? 255 : mixed;
    } else {
        mixed = div255(source * weights + d * (255 - weights));
    }
    return colour_only(narrow(mixed));
}

template <int Mode, bool Trans, bool Bright>
static ALWAYS_INLINE void blend_run(uint32_t* __restrict dst, const uint32_t* __restrict src, int count) {
    const BlendParams& p = blend_params;
    if (count < VECTOR_PIXELS) {
        plain_blend_span(Mode, Trans, Bright)(dst, src, count);
        return;
    }
    const VectorConstants& made = constants_for(p);
    const LoopConstants k = {made.param, made.bright, made.fixed_weight};
    const bool opaque = Mode != BLEND_ADD && (Mode == BLEND_NONE || p.param == 255);
    // The last four pixels are worked first, from the screen as it was, and
    // stored last: where they overlap the run's body both give the same pixels.
    const int last = count - VECTOR_PIXELS;
    Quad tail = blend_four<Mode, Trans, Bright>(load(src + last), load(dst + last), k, opaque);
    if (opaque)
        for (int i = 0; i < last; i += VECTOR_PIXELS)
            store(dst + i, blend_four<Mode, Trans, Bright>(load(src + i), load(dst + i), k, true));
    else
        for (int i = 0; i < last; i += VECTOR_PIXELS)
            store(dst + i, blend_four<Mode, Trans, Bright>(load(src + i), load(dst + i), k, false));
    store(dst + last, tail);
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
static const bool has_avx2 = processor_has_avx2();
#define VECTOR_SPAN(M, T, B) (widest && has_avx2 ? wide_vector_span<M, T, B> : vector_span<M, T, B>)
#else
#define VECTOR_SPAN(M, T, B) vector_span<M, T, B>
#endif

template <int Mode>
static BlendSpan vector_span_for(bool trans, bool bright, bool widest) {
    if (trans) return bright ? VECTOR_SPAN(Mode, true, true) : VECTOR_SPAN(Mode, true, false);
    return bright ? VECTOR_SPAN(Mode, false, true) : VECTOR_SPAN(Mode, false, false);
}

BlendSpan vector_blend_span(int mode, bool trans, bool bright, bool widest) {
    switch (mode) {
    case BLEND_NONE: return vector_span_for<BLEND_NONE>(trans, bright, widest);
    case BLEND_ALPHA: return vector_span_for<BLEND_ALPHA>(trans, bright, widest);
    case BLEND_ADD: return vector_span_for<BLEND_ADD>(trans, bright, widest);
    default: return nullptr;
    }
}

#else

BlendSpan vector_blend_span(int, bool, bool, bool) { return nullptr; }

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
