// SPDX-License-Identifier: GPL-3.0-or-later
// The mixer: every playing buffer, resampled to 48000 Hz by linear
// interpolation, scaled by its sound's gain, summed, and kept inside full
// scale by the master bus limiter.
#include "platform/mixer.h"
#include "platform/limiter.h"
#include "platform/sound_bank.h"
#include <cmath>

constexpr uint64_t FRACTION_ONE = (uint64_t)1 << 32;

// The next frame of a buffer's sound; a looping play goes back to the loop
// start at the end. False when the sound has no more frames for this play.
static bool read_frame(Sound& sound, Playback& buffer, float frame[2]) {
    if (sound.streamed) {
        if (buffer.chunk_position == buffer.chunk_length && !decode_chunk(sound, buffer)) return false;
        const float* at = &buffer.chunk[2 * buffer.chunk_position++];
        frame[0] = at[0];
        frame[1] = at[1];
        return true;
    }
    if (buffer.read_position >= sound.length) {
        if (!buffer.looping || sound.length == 0) return false;
        buffer.read_position = sound.loop_start;
    }
    const int16_t* at = &sound.pcm[2 * buffer.read_position++];
    frame[0] = at[0] * (1.0f / 32768.0f);
    frame[1] = at[1] * (1.0f / 32768.0f);
    return true;
}

bool prime_playback(Sound& sound, Playback& buffer, int64_t from) {
    buffer.fraction = 0;
    buffer.read_position = from;
    buffer.source_done = 0;
    if (!read_frame(sound, buffer, buffer.current)) return false;
    if (!read_frame(sound, buffer, buffer.upcoming)) {
        buffer.upcoming[0] = buffer.upcoming[1] = 0;
        buffer.source_done = 1;
    }
    return true;
}

// Adds `frames` output frames of one buffer to `mix`; stops the buffer at the end of its sound.
static void mix_buffer(Sound& sound, Playback& buffer, float* mix, int frames) {
    // source frames per output frame, so any rate plays at its own pitch
    uint64_t step = ((uint64_t)sound.rate << 32) / MIXER_RATE;
    float gain = sound.gain;
    for (int i = 0; i < frames; i++) {
        float t = (float)(buffer.fraction * (1.0 / FRACTION_ONE));
        mix[2 * i] += gain * (buffer.current[0] + (buffer.upcoming[0] - buffer.current[0]) * t);
        mix[2 * i + 1] += gain * (buffer.current[1] + (buffer.upcoming[1] - buffer.current[1]) * t);
        buffer.fraction += step;
        while (buffer.fraction >= FRACTION_ONE) {
            buffer.fraction -= FRACTION_ONE;
            if (buffer.source_done) {
                buffer.playing = 0;
                return;
            }
            buffer.current[0] = buffer.upcoming[0];
            buffer.current[1] = buffer.upcoming[1];
            if (!read_frame(sound, buffer, buffer.upcoming)) {
                buffer.upcoming[0] = buffer.upcoming[1] = 0;
                buffer.source_done = 1;
            }
        }
    }
}

int16_t to_int16(float v) {
    float scaled = std::nearbyint(v * 32768.0f);
    if (scaled > 32767.0f) return 32767;
    if (scaled < -32768.0f) return -32768;
    return (int16_t)scaled;
}

static uint64_t frames_mixed;

uint64_t mixer_clock() { return frames_mixed; }

void mixer_render(int16_t* out, int frames) {
    constexpr int BLOCK = 512;
    static float mix[BLOCK * 2];
    static Limiter limiter = LIMITER_AT_REST;
    if (frames > 0) frames_mixed += (uint64_t)frames;
    while (frames > 0) {
        int n = frames < BLOCK ? frames : BLOCK;
        for (float& v : mix) v = 0;
        for (int s = 0; s < sound_count; s++) {
            Sound* sound = sound_table[s];
            if (!sound || sound->waiting) continue;   // its bytes have not come
            for (int b = 0; b < sound->buffer_count; b++)
                if (sound->buffers[b].playing) mix_buffer(*sound, sound->buffers[b], mix, n);
        }
        limit_block(limiter, mix, n);
        for (int i = 0; i < 2 * n; i++) out[i] = to_int16(mix[i]);
        out += 2 * n;
        frames -= n;
    }
}
