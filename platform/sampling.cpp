// SPDX-License-Identifier: GPL-3.0-or-later
// Sampling a picture along a line. A turned draw spends most of its time here,
// so processors with AVX2 read eight samples with one gather.
#include "platform/sampling.h"
#include "platform/blend_kernels.h"

static void sample_line_plain(const uint32_t* pixels, long long width, long long u, long long v, long long du,
                              long long dv, int count, uint32_t keep, uint32_t* out) {
    for (int k = 0; k < count; k++, u += du, v += dv) out[k] = pixels[(v >> 32) * width + (u >> 32)] & keep;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

// Even samples ride in one set of four 64-bit lanes and odd ones in the
// other, so the two halves of the index interleave back into sample order.
// Every sample is inside the picture, so its column and row are small and positive.
struct GatherLanes {
    __m256i even_u, even_v, odd_u, odd_v;
};

__attribute__((target("avx2"))) static inline GatherLanes lanes_from(long long u, long long v, long long du,
                                                                     long long dv) {
    __m256i even_u = _mm256_setr_epi64x(u, u + 2 * du, u + 4 * du, u + 6 * du);
    __m256i even_v = _mm256_setr_epi64x(v, v + 2 * dv, v + 4 * dv, v + 6 * dv);
    return {even_u, even_v, _mm256_add_epi64(even_u, _mm256_set1_epi64x(du)),
            _mm256_add_epi64(even_v, _mm256_set1_epi64x(dv))};
}

__attribute__((target("avx2"))) static inline void gather_eight(const uint32_t* pixels, __m256i row_length,
                                                                const GatherLanes& at, __m256i keep, uint32_t* out) {
    __m256i even = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(at.even_v, 32), row_length),
                                    _mm256_srli_epi64(at.even_u, 32));
    __m256i odd = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(at.odd_v, 32), row_length),
                                   _mm256_srli_epi64(at.odd_u, 32));
    __m256i index = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
    _mm256_storeu_si256((__m256i*)out, _mm256_and_si256(_mm256_i32gather_epi32((const int*)pixels, index, 4), keep));
}

// Eight at a time; a ragged end is read as the last eight samples, overlapping
// the ones before, which costs less than reading the rest one by one.
__attribute__((target("avx2"))) static void sample_line_gather(const uint32_t* pixels, long long width,
                                                                long long u, long long v, long long du,
                                                                long long dv, int count, uint32_t keep_bits,
                                                                uint32_t* out) {
    const __m256i row_length = _mm256_set1_epi64x(width), keep = _mm256_set1_epi32((int)keep_bits);
    const __m256i step_u = _mm256_set1_epi64x(8 * du), step_v = _mm256_set1_epi64x(8 * dv);
    GatherLanes at = lanes_from(u, v, du, dv);
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        gather_eight(pixels, row_length, at, keep, out + k);
        at.even_u = _mm256_add_epi64(at.even_u, step_u), at.even_v = _mm256_add_epi64(at.even_v, step_v);
        at.odd_u = _mm256_add_epi64(at.odd_u, step_u), at.odd_v = _mm256_add_epi64(at.odd_v, step_v);
    }
    if (k < count) {
        int end = count - 8;
        gather_eight(pixels, row_length, lanes_from(u + end * du, v + end * dv, du, dv), keep, out + end);
    }
}

static const bool can_gather = processor_has_avx2();
#else
static const bool can_gather = false;
#define sample_line_gather sample_line_plain
#endif

void sample_line(const Picture& picture, long long u, long long v, long long du, long long dv, int count,
                 uint32_t keep, uint32_t* out) {
    if (can_gather && count >= 8)
        sample_line_gather(picture.pixels.data(), picture.width, u, v, du, dv, count, keep, out);
    else
        sample_line_plain(picture.pixels.data(), picture.width, u, v, du, dv, count, keep, out);
}
