// SPDX-License-Identifier: GPL-3.0-or-later
// A peak limiter without look-ahead. The gain drops at once to what the
// loudest channel of a frame needs, through a soft knee, so the first peak of
// a burst is rounded rather than cut; it then holds for a little longer than
// the slowest bass cycle and rises again at a steady pace, so that it does not follow
// the waveform itself and nothing is heard to pump.
#include "platform/limiter.h"
#include "platform/mixer.h"
#include <cmath>

constexpr int HOLD_FRAMES = MIXER_RATE / 40;   // 25 ms
constexpr float HOLD_MARGIN = 1.05f;
// The gain rises back at a steady 20 dB a second: 6 dB of limiting is gone in 0.3 s.
constexpr double RELEASE_DB_PER_SECOND = 20.0;

// The level a peak of `level` (above the threshold) comes out at: it bends
// smoothly from the threshold toward the ceiling and never reaches it.
static float knee(float level) {
    constexpr float ROOM = LIMIT_CEILING - LIMIT_THRESHOLD;
    return LIMIT_THRESHOLD + ROOM * std::tanh((level - LIMIT_THRESHOLD) / ROOM);
}

void limit_block(Limiter& limiter, float* mix, int frames) {
    static const float release_step = (float)std::pow(10.0, RELEASE_DB_PER_SECOND / 20.0 / MIXER_RATE);
    for (int i = 0; i < frames; i++) {
        float* frame = &mix[2 * i];
        float level = std::fmax(std::fabs(frame[0]), std::fabs(frame[1]));
        float needed = level > LIMIT_THRESHOLD ? knee(level) / level : 1.0f;
        // a peak about as loud as the one that set the gain keeps it held
        if (needed < 1.0f && needed < limiter.gain * HOLD_MARGIN) {
            if (needed < limiter.gain) limiter.gain = needed;
            limiter.hold_left = HOLD_FRAMES;
        } else if (limiter.hold_left > 0) {
            limiter.hold_left--;
        } else if (limiter.gain < 1.0f) {
            limiter.gain *= release_step;
            if (limiter.gain > needed) limiter.gain = needed;
        }
        if (limiter.gain < 1.0f) {
            frame[0] *= limiter.gain;
            frame[1] *= limiter.gain;
        }
    }
}
