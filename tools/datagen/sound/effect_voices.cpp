// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/datagen/sound/effect_voices.h"
#include <algorithm>

// Makes room for `count` samples from `first` and returns a pointer to the first.
static float* span_of(Samples& out, int64_t first, int64_t count) {
    if ((int64_t)out.size() < first + count) out.resize((size_t)(first + count), 0.0f);
    return out.data() + first;
}

void add_sweep(Samples& out, const Sweep& s) {
    int64_t count = seconds_to_samples(s.length);
    float* dst = span_of(out, seconds_to_samples(s.start), count);
    Envelope env = envelope_start(s.attack, s.decay, 0.0f, s.decay, s.length);
    // the last 5 ms fade away so a sweep that is cut short does not click
    int64_t tail = std::min<int64_t>(count, SOUND_RATE / 200);
    double phase = 0.0, ratio = s.to_hz / s.from_hz;
    for (int64_t i = 0; i < count; i++) {
        double t = (double)i / (double)count;
        double hz = s.from_hz * std::pow(ratio, t);
        if (s.vibrato_depth > 0.0) hz *= 1.0 + s.vibrato_depth * sine_cycle(s.vibrato_hz * (double)i / SOUND_RATE);
        double step = hz / SOUND_RATE;
        float level = envelope_step(env);
        if (i >= count - tail) level *= (float)(count - i) / (float)tail;
        dst[i] += s.gain * level * wave_at(s.wave, phase, step);
        phase += step;
    }
}

// Partials of a small bar bell: ratio, weight, how much faster it dies.
struct Partial {
    double ratio;
    float weight;
    double decay_scale;
};
constexpr Partial BELL_PARTIALS[] = {
    {1.0, 1.0f, 1.0}, {2.76, 0.45f, 0.55}, {5.40, 0.25f, 0.35}, {8.93, 0.12f, 0.22}, {0.5, 0.15f, 1.3},
};

void add_bell(Samples& out, const Bell& b) {
    int64_t count = seconds_to_samples(b.decay * 1.05);
    float* dst = span_of(out, seconds_to_samples(b.start), count);
    for (const Partial& p : BELL_PARTIALS) {
        double hz = b.hz * p.ratio;
        if (hz > SOUND_RATE * 0.45) continue;
        float weight = p.ratio > 1.0 ? p.weight * b.brightness : p.weight;
        Envelope env = envelope_start(0.001, b.decay * p.decay_scale, 0.0f, b.decay * p.decay_scale, b.decay * 2.0);
        double step = hz / SOUND_RATE;
        for (int64_t i = 0; i < count; i++) dst[i] += b.gain * weight * envelope_step(env) * sine_cycle(step * (double)i);
    }
    // the slowest partial is still faintly ringing at the end: let it out gently
    int64_t tail = std::min<int64_t>(count, SOUND_RATE / 20);
    for (int64_t i = 0; i < tail; i++) dst[count - 1 - i] *= (float)i / (float)tail;
}

void add_noise_band(Samples& out, const NoiseBand& n) {
    int64_t count = seconds_to_samples(n.length);
    float* dst = span_of(out, seconds_to_samples(n.start), count);
    Noise rng = noise_seeded(n.seed);
    Svf filter = svf_make(n.from_hz, n.q);
    int64_t attack = std::max<int64_t>(1, seconds_to_samples(n.attack));
    int64_t release = std::max<int64_t>(1, seconds_to_samples(n.release));
    double ratio = n.to_hz / n.from_hz;
    for (int64_t i = 0; i < count; i++) {
        // retuning every 32 samples is smooth enough for a glide and keeps tan() off the hot path
        if (i % 32 == 0) svf_tune(filter, n.from_hz * std::pow(ratio, (double)i / (double)count), n.q);
        SvfOut f = svf_step(filter, noise_white(rng));
        float level = 1.0f;
        if (i < attack) level = (float)(0.5 - 0.5 * std::cos(PI * (double)i / (double)attack));
        int64_t left = count - i;
        if (left < release) level *= (float)(0.5 - 0.5 * std::cos(PI * (double)left / (double)release));
        dst[i] += n.gain * level * (n.lowpass ? f.low : f.band);
    }
}

void add_thump(Samples& out, const Thump& t) {
    int64_t count = seconds_to_samples(t.length);
    float* dst = span_of(out, seconds_to_samples(t.start), count);
    Noise rng = noise_seeded(t.seed);
    OnePole click_filter = one_pole(3000.0);
    Envelope body = envelope_start(0.002, t.length, 0.0f, t.length, t.length);
    Envelope click = envelope_start(0.0005, 0.03, 0.0f, 0.03, 0.03);
    double phase = 0.0;
    for (int64_t i = 0; i < count; i++) {
        // the pitch falls most in the first few milliseconds, like a struck skin
        double fall = std::exp(-(double)i / (0.04 * SOUND_RATE));
        double hz = t.to_hz + (t.from_hz - t.to_hz) * fall;
        float level = envelope_step(body);
        if (i >= count - SOUND_RATE / 200) level *= (float)(count - i) / (float)(SOUND_RATE / 200);
        dst[i] += t.gain * (level * sine_cycle(phase) +
                            0.35f * envelope_step(click) * lowpass_step(click_filter, noise_white(rng)));
        phase += hz / SOUND_RATE;
    }
}

void add_bubble(Samples& out, double start, double hz, double length, float gain) {
    add_sweep(out, Sweep{.start = start, .length = length, .from_hz = hz, .to_hz = hz * 2.2, .wave = WAVE_SINE,
                         .gain = gain, .attack = 0.002, .decay = length});
}

void add_sparkle(Samples& out, const Sparkle& s) {
    Noise rng = noise_seeded(s.seed);
    for (int i = 0; i < s.count; i++) {
        double when = noise_unit(rng) * s.length;
        double hz = s.low_hz * std::pow(s.high_hz / s.low_hz, (double)noise_unit(rng));
        double ring = 0.04 + 0.08 * noise_unit(rng);
        float level = s.gain * (1.0f - 0.7f * (float)(when / s.length)) * (0.5f + 0.5f * noise_unit(rng));
        add_sweep(out, {.start = s.start + when, .length = ring, .from_hz = hz, .to_hz = hz * 1.02,
                        .wave = WAVE_SINE, .gain = level, .attack = 0.002, .decay = ring});
    }
}

void saturate(Samples& s, float drive) {
    float norm = 1.0f / soft_clip(drive);
    for (float& x : s) x = soft_clip(x * drive) * norm;
}

void lowpass_all(Samples& s, double cutoff_hz) {
    OnePole f = one_pole(cutoff_hz);
    for (float& x : s) x = lowpass_step(f, x);
}
