// Sampling a picture along a line. A turned draw spends most of its time here,
// so processors with AVX2 read eight samples with one gather.
#include "platform/sampling.h"
#include "platform/blend_kernels.h"

static void sample_line_plain(const uint32_t* pixels, long long width, long long u, long long v, long long du,
                              long long dv, int count, uint32_t* out) {
    for (int k = 0; k < count; k++, u += du, v += dv) out[k] = pixels[(v >> 32) * width + (u >> 32)];
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

// Even samples ride in one set of four 64-bit lanes and odd ones in the other,
// so the two halves of the index interleave back into sample order.
__attribute__((target("avx2"))) static void sample_line_gather(const uint32_t* pixels, long long width,
                                                                long long u, long long v, long long du,
                                                                long long dv, int count, uint32_t* out) {
    __m256i even_u = _mm256_setr_epi64x(u, u + 2 * du, u + 4 * du, u + 6 * du);
    __m256i even_v = _mm256_setr_epi64x(v, v + 2 * dv, v + 4 * dv, v + 6 * dv);
    __m256i odd_u = _mm256_add_epi64(even_u, _mm256_set1_epi64x(du));
    __m256i odd_v = _mm256_add_epi64(even_v, _mm256_set1_epi64x(dv));
    const __m256i step_u = _mm256_set1_epi64x(8 * du), step_v = _mm256_set1_epi64x(8 * dv);
    const __m256i row_length = _mm256_set1_epi64x(width);
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        // every sample is inside the picture, so its column and row are small and positive
        __m256i even = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(even_v, 32), row_length),
                                        _mm256_srli_epi64(even_u, 32));
        __m256i odd = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(odd_v, 32), row_length),
                                       _mm256_srli_epi64(odd_u, 32));
        __m256i index = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
        _mm256_storeu_si256((__m256i*)(out + k), _mm256_i32gather_epi32((const int*)pixels, index, 4));
        even_u = _mm256_add_epi64(even_u, step_u), even_v = _mm256_add_epi64(even_v, step_v);
        odd_u = _mm256_add_epi64(odd_u, step_u), odd_v = _mm256_add_epi64(odd_v, step_v);
    }
    sample_line_plain(pixels, width, u + k * du, v + k * dv, du, dv, count - k, out + k);
}

static const bool can_gather = processor_has_avx2();
#else
static const bool can_gather = false;
#define sample_line_gather sample_line_plain
#endif

void sample_line(const Picture& picture, long long u, long long v, long long du, long long dv, int count,
                 uint32_t* out) {
    if (can_gather && count >= 8)
        sample_line_gather(picture.pixels.data(), picture.width, u, v, du, dv, count, out);
    else
        sample_line_plain(picture.pixels.data(), picture.width, u, v, du, dv, count, out);
}
