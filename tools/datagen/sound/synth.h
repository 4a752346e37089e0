// SPDX-License-Identifier: GPL-3.0-or-later
// Building blocks of every generated sound: a fixed-seed noise source, table
// oscillators, envelopes, filters and a few whole-buffer helpers. Everything
// here is plain arithmetic, so the same code gives the same samples every run.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

constexpr int SOUND_RATE = 48000;
constexpr double PI = 3.14159265358979323846;

using Samples = std::vector<float>;

inline int64_t seconds_to_samples(double seconds) { return (int64_t)std::llround(seconds * SOUND_RATE); }
inline double pitch_to_hz(double midi_pitch) { return 440.0 * std::pow(2.0, (midi_pitch - 69.0) / 12.0); }

// xorshift32: small, fast and identical everywhere; never seeded with 0.
struct Noise {
    uint32_t state;
};

inline Noise noise_seeded(uint32_t seed) {
    // scramble the seed so neighbouring seeds give unrelated streams
    uint32_t s = seed * 2654435761u + 0x9E3779B9u;
    s ^= s >> 16;
    s *= 0x85EBCA6Bu;
    s ^= s >> 13;
    return Noise{s == 0 ? 0x6D2B79F5u : s};
}
inline uint32_t noise_bits(Noise& n) {
    uint32_t x = n.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    n.state = x;
    return x;
}
// uniform in [0, 1)
inline float noise_unit(Noise& n) { return (float)(noise_bits(n) >> 8) * (1.0f / 16777216.0f); }
// uniform in [-1, 1)
inline float noise_white(Noise& n) { return noise_unit(n) * 2.0f - 1.0f; }
// 0..k-1, by rejection so every value is equally likely
int noise_below(Noise& n, int k);

// sin(2·pi·phase) from a 4096-entry table with linear interpolation.
constexpr int SINE_TABLE_SIZE = 4096;
extern float sine_table[SINE_TABLE_SIZE + 1];
void init_sine_table();
inline float sine_cycle(double phase) {
    double f = (phase - std::floor(phase)) * SINE_TABLE_SIZE;
    int i = (int)f;
    float t = (float)(f - i);
    return sine_table[i] + (sine_table[i + 1] - sine_table[i]) * t;
}

// Band-limited sawtooth and square (polyBLEP); phase in cycles, step = hz / rate.
float saw_blep(double phase, double step);
float square_blep(double phase, double step);
inline float triangle_cycle(double phase) {
    double f = phase - std::floor(phase);
    return (float)(f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f);
}

enum Wave { WAVE_SINE, WAVE_TRIANGLE, WAVE_SAW, WAVE_SQUARE };
inline float wave_at(Wave wave, double phase, double step) {
    switch (wave) {
    case WAVE_TRIANGLE: return triangle_cycle(phase);
    case WAVE_SAW: return saw_blep(phase, step);
    case WAVE_SQUARE: return square_blep(phase, step);
    default: return sine_cycle(phase);
    }
}

// Attack (linear), decay toward the sustain level, hold, then release, both
// exponential. One call per sample.
struct Envelope {
    float level;
    float attack_step;
    float decay_coeff;
    float sustain;
    float release_coeff;
    int64_t attack_left;
    int64_t hold_left;
};
Envelope envelope_start(double attack_s, double decay_s, float sustain, double release_s, double hold_s);
inline float envelope_step(Envelope& e) {
    if (e.attack_left > 0) {
        e.level += e.attack_step;
        e.attack_left--;
    } else if (e.hold_left > 0) {
        e.level = e.sustain + (e.level - e.sustain) * e.decay_coeff;
    } else {
        e.level *= e.release_coeff;
    }
    e.hold_left--;
    return e.level;
}
// Released and below -90 dB: the rest is silence.
inline bool envelope_done(const Envelope& e) { return e.hold_left <= 0 && e.attack_left <= 0 && e.level < 3e-5f; }
// How long an envelope rings after its hold (to -90 dB).
double release_tail_seconds(double release_s);

// One-pole lowpass; the highpass is the input minus the lowpass.
struct OnePole {
    float coeff;
    float state;
};
OnePole one_pole(double cutoff_hz);
inline float lowpass_step(OnePole& f, float x) {
    f.state += f.coeff * (x - f.state);
    return f.state;
}
inline float highpass_step(OnePole& f, float x) { return x - lowpass_step(f, x); }

// Zero-delay state-variable filter: lowpass, bandpass and highpass at once.
struct Svf {
    float g, k, a1, a2, a3;
    float ic1, ic2;
};
struct SvfOut {
    float low, band, high;
};
void svf_tune(Svf& f, double cutoff_hz, double q);
Svf svf_make(double cutoff_hz, double q);
inline SvfOut svf_step(Svf& f, float x) {
    float v3 = x - f.ic2;
    float v1 = f.a1 * f.ic1 + f.a2 * v3;
    float v2 = f.ic2 + f.a2 * f.ic1 + f.a3 * v3;
    f.ic1 = 2.0f * v1 - f.ic1;
    f.ic2 = 2.0f * v2 - f.ic2;
    return SvfOut{v2, v1, x - f.k * v1 - v2};
}

// Whole-buffer helpers.
float peak_of(const Samples& s);
// Loudness of the loudest 100 ms, in dB: the broadcast K-weighting (a lift of
// the presence range, a cut of the deep bass), then mean power. A sound shorter
// than the window counts over the whole window, as the ear hears it.
double loudness_of(const Samples& s);
void scale_samples(Samples& s, float gain);
// Raised-cosine fades at both ends, so a sound starts and stops without a click.
void fade_edges(Samples& s, double in_seconds, double out_seconds);
// Adds src (times gain) into dst from index `at`, growing dst when needed.
void mix_at(Samples& dst, const Samples& src, int64_t at, float gain);
// Gentle saturation, unity slope near zero.
inline float soft_clip(float x) { return std::tanh(x); }
