// The blend loops eight pixels at a time on the machine's vector unit. Every
// channel gets a 16-bit lane, so the exact integer rules of the plain loops
// (blend.cpp) carry over unchanged: no lane value passes 65025 before its
// division, and over that range x / 255 truncated is (x + 1 + (x >> 8)) >> 8.
// Written with the compiler's vector types, the same code builds for SSE2,
// for AVX2 (picked at run time where the processor has it) and for NEON.
// Compilers without vector types, and the multiply mode, use the plain loops.
#include "platform/blend_kernels.h"
#include "platform/platform.h"

#if defined(__GNUC__) && (defined(__clang__) || __GNUC__ >= 12)

#if !defined(__clang__)
// the vectors only pass between inlined functions of this file, so the calling
// convention the compiler warns about never comes into play
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

typedef uint8_t Bytes __attribute__((vector_size(32)));    // eight pixels, b g r a each
typedef uint16_t Lanes __attribute__((vector_size(64)));   // the same, a lane per channel
typedef uint64_t Words __attribute__((vector_size(32)));

constexpr int VECTOR_PIXELS = 8;

#define ALWAYS_INLINE inline __attribute__((always_inline))

static ALWAYS_INLINE Lanes div255(Lanes x) { return (x + 1 + (x >> 8)) >> 8; }

static ALWAYS_INLINE Lanes widen(Bytes b) { return __builtin_convertvector(b, Lanes); }
static ALWAYS_INLINE Bytes narrow(Lanes x) { return __builtin_convertvector(x, Bytes); }

// Each pixel's alpha byte copied over its four channel bytes.
static ALWAYS_INLINE Bytes alpha_bytes(Bytes b) {
    return __builtin_shufflevector(b, b, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 19, 19, 19, 19, 23,
                                   23, 23, 23, 27, 27, 27, 27, 31, 31, 31, 31);
}

static ALWAYS_INLINE bool all_bytes_are(Bytes b, uint8_t value) {
    Words w = (Words)(b ^ value);
    return (w[0] | w[1] | w[2] | w[3]) == 0;
}

static ALWAYS_INLINE Bytes load(const uint32_t* p) {
    Bytes b;
    __builtin_memcpy(&b, p, sizeof b);
    return b;
}

static ALWAYS_INLINE void store(uint32_t* p, Bytes b) { __builtin_memcpy(p, &b, sizeof b); }

// The screen keeps no alpha: every fourth byte cleared.
static ALWAYS_INLINE Bytes colour_only(Bytes b) {
    const Bytes keep = (Bytes)(Words){0x00FFFFFF00FFFFFFull, 0x00FFFFFF00FFFFFFull, 0x00FFFFFF00FFFFFFull,
                                      0x00FFFFFF00FFFFFFull};
    return b & keep;
}

struct VectorConstants {
    Lanes param, bright, fixed_weight;
};

// Eight source pixels laid over eight screen pixels.
template <int Mode, bool Trans, bool Bright>
static ALWAYS_INLINE Bytes blend_eight(Bytes s, Bytes screen, const VectorConstants& k) {
    Lanes weights = k.fixed_weight;
    if (Trans) {
        Bytes alpha = alpha_bytes(s);
        if (all_bytes_are(alpha, 0)) return screen;
        weights = Mode == BLEND_NONE ? widen(alpha) : div255(widen(alpha) * k.param);
    }
    Lanes source = widen(s);
    if (Bright) source = div255(source * k.bright);
    if (Mode != BLEND_ADD && Trans && all_bytes_are(narrow(weights), 255)) return colour_only(narrow(source));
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
    VectorConstants k;
    k.param = (Lanes){} + (uint16_t)p.param;
    k.bright = (Lanes){} + 255;
    for (int i = 0; i < 64; i += 4) k.bright[i] = p.blue, k.bright[i + 1] = p.green, k.bright[i + 2] = p.red;
    // without transparency every pixel weighs the same
    k.fixed_weight = (Lanes){} + (uint16_t)(Mode == BLEND_NONE ? 255 : p.param);
    int i = 0;
    for (; i + VECTOR_PIXELS <= count; i += VECTOR_PIXELS)
        store(dst + i, blend_eight<Mode, Trans, Bright>(load(src + i), load(dst + i), k));
    if (i == count) return;
    // the last few pixels go through a vector of their own; the lanes past the
    // end are worked and thrown away
    uint32_t source[VECTOR_PIXELS] = {}, screen[VECTOR_PIXELS] = {};
    int rest = count - i;
    for (int j = 0; j < rest; j++) source[j] = src[i + j], screen[j] = dst[i + j];
    store(screen, blend_eight<Mode, Trans, Bright>(load(source), load(screen), k));
    for (int j = 0; j < rest; j++) dst[i + j] = screen[j];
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
static const bool has_avx2 = __builtin_cpu_supports("avx2");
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
