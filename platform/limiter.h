// SPDX-License-Identifier: GPL-3.0-or-later
// The master bus limiter: keeps the sum of every playing sound inside full
// scale without delaying it, so the sound stays in step with the frames.
#pragma once

// Below this level the mix passes untouched; the music alone never reaches it.
constexpr float LIMIT_THRESHOLD = 0.9f;
// No output sample goes beyond this (about -0.13 dBFS).
constexpr float LIMIT_CEILING = 0.985f;

struct Limiter {
    float gain;      // 1 while nothing is limited
    int hold_left;   // frames before the gain may rise again
};

constexpr Limiter LIMITER_AT_REST = {1.0f, 0};

// Scales `frames` stereo frames of `mix` (interleaved, -1..1 and beyond) in place.
void limit_block(Limiter& limiter, float* mix, int frames);
