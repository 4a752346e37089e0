// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/datagen/sound/synth.h"
#include <algorithm>

float sine_table[SINE_TABLE_SIZE + 1];

void init_sine_table() {
    for (int i = 0; i <= SINE_TABLE_SIZE; i++) sine_table[i] = (float)std::sin(2.0 * PI * i / SINE_TABLE_SIZE);
}

int noise_below(Noise& n, int k) {
    if (k <= 1) return 0;
    // reject the top sliver of the 32-bit range that would favour small values
    uint32_t limit = 0xFFFFFFFFu - 0xFFFFFFFFu % (uint32_t)k;
    uint32_t x;
    do {
        x = noise_bits(n);
    } while (x >= limit);
    return (int)(x % (uint32_t)k);
}

// The polynomial correction that rounds off a jump of 2 at phase 0.
static double blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

float saw_blep(double phase, double step) {
    double t = phase - std::floor(phase);
    return (float)(2.0 * t - 1.0 - blep(t, step));
}

float square_blep(double phase, double step) {
    double t = phase - std::floor(phase);
    double half = t + 0.5;
    half -= std::floor(half);
    return (float)((t < 0.5 ? 1.0 : -1.0) + blep(t, step) - blep(half, step));
}

// Times are to a fall of 60 dB, the usual reading of "decay" and "release".
static float sixty_db_coeff(double seconds) {
    if (seconds <= 0.0) return 0.0f;
    return (float)std::exp(std::log(0.001) / (seconds * SOUND_RATE));
}

Envelope envelope_start(double attack_s, double decay_s, float sustain, double release_s, double hold_s) {
    Envelope e{};
    e.attack_left = std::max<int64_t>(1, seconds_to_samples(attack_s));
    e.attack_step = 1.0f / (float)e.attack_left;
    e.decay_coeff = sixty_db_coeff(decay_s);
    e.sustain = sustain;
    e.release_coeff = sixty_db_coeff(release_s);
    e.hold_left = std::max<int64_t>(e.attack_left, seconds_to_samples(hold_s));
    return e;
}

double release_tail_seconds(double release_s) { return release_s * 1.5 + 0.01; }

OnePole one_pole(double cutoff_hz) {
    return OnePole{(float)(1.0 - std::exp(-2.0 * PI * cutoff_hz / SOUND_RATE)), 0.0f};
}

void svf_tune(Svf& f, double cutoff_hz, double q) {
    double fc = std::clamp(cutoff_hz, 10.0, SOUND_RATE * 0.49);
    double g = std::tan(PI * fc / SOUND_RATE);
    double k = 1.0 / q;
    double a1 = 1.0 / (1.0 + g * (g + k));
    f.g = (float)g;
    f.k = (float)k;
    f.a1 = (float)a1;
    f.a2 = (float)(g * a1);
    f.a3 = (float)(g * g * a1);
}

Svf svf_make(double cutoff_hz, double q) {
    Svf f{};
    svf_tune(f, cutoff_hz, q);
    return f;
}

float peak_of(const Samples& s) {
    float p = 0.0f;
    for (float x : s) p = std::max(p, std::fabs(x));
    return p;
}

// The two K-weighting stages, as published for 48 kHz.
struct Biquad {
    double b0, b1, b2, a1, a2;
};
constexpr Biquad K_SHELF = {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                            0.73248077421585};
constexpr Biquad K_HIGHPASS = {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};

static std::vector<double> filtered(const std::vector<double>& x, const Biquad& f) {
    std::vector<double> y(x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size(); i++) {
        y[i] = f.b0 * x[i] + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
        x2 = x1;
        x1 = x[i];
        y2 = y1;
        y1 = y[i];
    }
    return y;
}

double loudness_of(const Samples& s) {
    std::vector<double> weighted = filtered(filtered(std::vector<double>(s.begin(), s.end()), K_SHELF), K_HIGHPASS);
    const size_t window = SOUND_RATE / 10;
    double sum = 0.0, loudest = 0.0;
    for (size_t i = 0; i < weighted.size(); i++) {
        sum += weighted[i] * weighted[i];
        if (i >= window) sum -= weighted[i - window] * weighted[i - window];
        loudest = std::max(loudest, sum);
    }
    return 10.0 * std::log10(loudest / (double)window + 1e-20) - 0.691;
}

void scale_samples(Samples& s, float gain) {
    for (float& x : s) x *= gain;
}

void fade_edges(Samples& s, double in_seconds, double out_seconds) {
    size_t in = std::min(s.size(), (size_t)seconds_to_samples(in_seconds));
    size_t out = std::min(s.size(), (size_t)seconds_to_samples(out_seconds));
    for (size_t i = 0; i < in; i++) s[i] *= (float)(0.5 - 0.5 * std::cos(PI * (double)i / (double)in));
    for (size_t i = 0; i < out; i++)
        s[s.size() - 1 - i] *= (float)(0.5 - 0.5 * std::cos(PI * (double)i / (double)out));
}

void mix_at(Samples& dst, const Samples& src, int64_t at, float gain) {
    if (at < 0) return;
    if (dst.size() < (size_t)at + src.size()) dst.resize((size_t)at + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); i++) dst[(size_t)at + i] += src[i] * gain;
}
