// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/datagen/sound/instruments.h"
#include <algorithm>

// A note's whole life: strike to release, plus the time its release takes to fall silent.
static int64_t note_samples(const Instrument& in, double held) {
    return seconds_to_samples(held + release_tail_seconds(in.release));
}

// Vibrato that fades in, so short notes stay steady and long ones sing.
static double vibrato_factor(const Instrument& in, int64_t i) {
    if (in.vibrato_depth <= 0.0) return 1.0;
    double t = (double)i / SOUND_RATE;
    double fade = std::min(1.0, t / 0.3);
    return 1.0 + in.vibrato_depth * fade * sine_cycle(in.vibrato_rate * t);
}

// Cuts the note where its envelope has died, so a buffer holds no dead silence.
static void end_note(Samples& out, int64_t used) { out.resize((size_t)std::max<int64_t>(used, 1)); }

static void render_fm(const Instrument& in, double hz, double held, float velocity, Samples& out) {
    int64_t count = note_samples(in, held);
    out.assign((size_t)count, 0.0f);
    Envelope amp = envelope_start(in.attack, in.decay, in.sustain, in.release, held);
    // high notes get less modulation, so the top of the keyboard is not harsh
    double key_scale = std::clamp(std::sqrt(330.0 / hz), 0.35, 1.0);
    double spread = (in.index - in.index_floor) * key_scale * (0.55 + 0.45 * velocity);
    double floor_index = in.index_floor * key_scale;
    float index_fall = (float)std::exp(std::log(0.001) / (std::max(in.index_decay, 0.001) * SOUND_RATE));
    float index_level = 1.0f;
    double carrier = 0.0, modulator = 0.0;
    int64_t i = 0;
    for (; i < count && !envelope_done(amp); i++) {
        double f = hz * vibrato_factor(in, i);
        double index = floor_index + spread * index_level;
        index_level *= index_fall;
        out[(size_t)i] = velocity * envelope_step(amp) * sine_cycle(carrier + index / (2.0 * PI) * sine_cycle(modulator));
        carrier += f / SOUND_RATE;
        modulator += f * in.ratio / SOUND_RATE;
    }
    end_note(out, i);
}

static void render_pad(const Instrument& in, double hz, double held, float velocity, uint32_t seed, Samples& out) {
    int64_t count = note_samples(in, held);
    out.assign((size_t)count, 0.0f);
    Noise rng = noise_seeded(seed);
    constexpr int VOICES = 3;
    double phases[VOICES], ratios[VOICES];
    for (int v = 0; v < VOICES; v++) {
        phases[v] = noise_unit(rng);
        ratios[v] = std::pow(2.0, in.detune * (v - 1) / 2.0 / 1200.0);
    }
    double cutoff = std::max(in.cutoff, hz * 2.5);
    Svf filter = svf_make(cutoff, 0.7);
    Envelope amp = envelope_start(in.attack, in.decay, in.sustain, in.release, held);
    int64_t i = 0;
    for (; i < count && !envelope_done(amp); i++) {
        float level = envelope_step(amp);
        // the tone opens as the note swells
        if (i % 64 == 0) svf_tune(filter, cutoff * (0.45 + 0.55 * level), 0.7);
        double f = hz * vibrato_factor(in, i);
        float sum = 0.0f;
        for (int v = 0; v < VOICES; v++) {
            double step = f * ratios[v] / SOUND_RATE;
            sum += wave_at(in.wave, phases[v], step);
            phases[v] += step;
        }
        out[(size_t)i] = velocity * level * svf_step(filter, sum * (1.0f / VOICES)).low;
    }
    end_note(out, i);
}

static void render_harp(const Instrument& in, double hz, double held, float velocity, Samples& out) {
    int64_t ring = seconds_to_samples(in.decay * 1.05);
    int64_t count = std::min(ring, note_samples(in, held));
    out.assign((size_t)count, 0.0f);
    int64_t release_at = seconds_to_samples(held);
    float damp = (float)std::exp(std::log(0.001) / (in.release * SOUND_RATE));
    // a harder pluck brings out the upper harmonics
    float brightness = 0.5f + 0.5f * velocity;
    for (int n = 1; n <= 7; n++) {
        double f = hz * n * (1.0 + 0.0004 * n * n);
        if (f > SOUND_RATE * 0.4) break;
        float weight = (float)std::pow(n, -1.4) * (n == 1 ? 1.0f : brightness);
        float fall = (float)std::exp(std::log(0.001) / (in.decay / (1.0 + 0.6 * (n - 1)) * SOUND_RATE));
        float level = weight;
        double step = f / SOUND_RATE;
        int64_t attack = seconds_to_samples(in.attack);
        for (int64_t i = 0; i < count && level > 1e-5f; i++) {
            float a = i < attack ? (float)i / (float)attack : 1.0f;
            out[(size_t)i] += velocity * a * level * sine_cycle(step * (double)i);
            level *= i < release_at ? fall : fall * damp;
        }
    }
    // the slowest harmonic may still ring when the buffer ends
    int64_t tail = std::min<int64_t>(count, SOUND_RATE / 50);
    for (int64_t i = 0; i < tail; i++) out[(size_t)(count - 1 - i)] *= (float)i / (float)tail;
}

static void render_lead(const Instrument& in, double hz, double held, float velocity, Samples& out) {
    int64_t count = note_samples(in, held);
    out.assign((size_t)count, 0.0f);
    double cutoff = std::min(in.cutoff, std::max(hz * 5.0, 900.0));
    Svf filter = svf_make(cutoff, 0.9);
    Envelope amp = envelope_start(in.attack, in.decay, in.sustain, in.release, held);
    double phase = 0.0;
    int64_t i = 0;
    for (; i < count && !envelope_done(amp); i++) {
        float level = envelope_step(amp);
        if (i % 64 == 0) svf_tune(filter, cutoff * (0.6 + 0.4 * level), 0.9);
        double step = hz * vibrato_factor(in, i) / SOUND_RATE;
        out[(size_t)i] = velocity * level * svf_step(filter, wave_at(in.wave, phase, step)).low;
        phase += step;
    }
    end_note(out, i);
}

static void render_flute(const Instrument& in, double hz, double held, float velocity, uint32_t seed, Samples& out) {
    int64_t count = note_samples(in, held);
    out.assign((size_t)count, 0.0f);
    Noise rng = noise_seeded(seed);
    Svf breath = svf_make(hz * 2.0, 1.5);
    Envelope amp = envelope_start(in.attack, in.decay, in.sustain, in.release, held);
    Envelope chiff = envelope_start(0.01, 0.12, 0.25f, 0.1, held);
    double phase = 0.0;
    int64_t i = 0;
    for (; i < count && !envelope_done(amp); i++) {
        float level = envelope_step(amp);
        float air = envelope_step(chiff);
        float tone = sine_cycle(phase) + 0.22f * sine_cycle(2.0 * phase) + 0.07f * sine_cycle(3.0 * phase);
        out[(size_t)i] = velocity * (level * tone * 0.8f + 0.5f * air * level * svf_step(breath, noise_white(rng)).band);
        phase += hz * vibrato_factor(in, i) / SOUND_RATE;
    }
    end_note(out, i);
}

// Drums: their own decay, whatever the note's length.
static void render_kick(const Instrument& in, float velocity, uint32_t seed, Samples& out) {
    int64_t count = seconds_to_samples(in.decay * 1.1);
    out.assign((size_t)count, 0.0f);
    Noise rng = noise_seeded(seed);
    OnePole click_tone = one_pole(4000.0);
    Envelope body = envelope_start(0.001, in.decay, 0.0f, in.decay, in.decay);
    Envelope click = envelope_start(0.0005, 0.012, 0.0f, 0.012, 0.012);
    // the skin's pitch falls from 156 Hz to 46 Hz in the first few milliseconds
    const double fall = std::exp(-1.0 / (0.035 * SOUND_RATE));
    double phase = 0.0, drop = 110.0;
    for (int64_t i = 0; i < count; i++) {
        out[(size_t)i] = velocity * (envelope_step(body) * sine_cycle(phase) +
                                     0.3f * envelope_step(click) * lowpass_step(click_tone, noise_white(rng)));
        phase += (46.0 + drop) / SOUND_RATE;
        drop *= fall;
    }
}

static void render_snare(const Instrument& in, float velocity, uint32_t seed, Samples& out) {
    int64_t count = seconds_to_samples(in.decay * 1.2);
    out.assign((size_t)count, 0.0f);
    Noise rng = noise_seeded(seed);
    Svf rattle = svf_make(3800.0, 0.8);
    OnePole rumble = one_pole(900.0);
    Envelope tone = envelope_start(0.001, in.decay * 0.6, 0.0f, 0.05, in.decay);
    Envelope hiss = envelope_start(0.001, in.decay, 0.0f, 0.05, in.decay);
    const double fall = std::exp(-1.0 / (0.01 * SOUND_RATE));
    double phase = 0.0, drop = 40.0;
    for (int64_t i = 0; i < count; i++) {
        float n = noise_white(rng);
        float wires = svf_step(rattle, n).band + 0.5f * highpass_step(rumble, n);
        out[(size_t)i] = velocity * (0.5f * envelope_step(tone) * sine_cycle(phase) + 0.7f * envelope_step(hiss) * wires);
        phase += (180.0 + drop) / SOUND_RATE;
        drop *= fall;
    }
}

// Hats, cymbals and shakers are filtered noise with different bands and decays.
static void render_noise_drum(const Instrument& in, double band_hz, double band_q, double attack, float velocity,
                              uint32_t seed, Samples& out) {
    int64_t count = seconds_to_samples(in.decay * 1.1 + attack);
    out.assign((size_t)count, 0.0f);
    Noise rng = noise_seeded(seed);
    Svf band = svf_make(band_hz, band_q);
    Svf air = svf_make(band_hz * 0.8, 0.7);
    Envelope env = envelope_start(attack, in.decay, 0.0f, in.decay, in.decay);
    for (int64_t i = 0; i < count; i++) {
        float n = noise_white(rng);
        out[(size_t)i] = velocity * envelope_step(env) * (svf_step(band, n).band + 0.6f * svf_step(air, n).high);
    }
}

// A membrane: the pitch sags just after the hit; `modes` are its overtones.
static void render_membrane(const Instrument& in, double hz, float velocity, uint32_t seed, bool timpani, Samples& out) {
    int64_t count = seconds_to_samples(in.decay * 1.1);
    out.assign((size_t)count, 0.0f);
    struct Mode {
        double ratio;
        float weight;
    };
    constexpr Mode TOM_MODES[] = {{1.0, 1.0f}, {1.59, 0.25f}};
    constexpr Mode TIMPANI_MODES[] = {{1.0, 1.0f}, {1.504, 0.5f}, {1.742, 0.25f}, {2.0, 0.3f}, {2.245, 0.15f}};
    const Mode* modes = timpani ? TIMPANI_MODES : TOM_MODES;
    int mode_count = timpani ? 5 : 2;
    const double sag_fall = std::exp(-1.0 / (0.03 * SOUND_RATE));
    for (int m = 0; m < mode_count; m++) {
        Envelope env = envelope_start(0.002, in.decay / (1.0 + 0.5 * m), 0.0f, in.decay, in.decay);
        double phase = 0.0, sag = timpani ? 0.05 : 0.4;
        for (int64_t i = 0; i < count; i++) {
            out[(size_t)i] += velocity * modes[m].weight * envelope_step(env) * sine_cycle(phase);
            phase += hz * modes[m].ratio * (1.0 + sag) / SOUND_RATE;
            sag *= sag_fall;
        }
    }
    Noise rng = noise_seeded(seed);
    OnePole felt = one_pole(timpani ? 700.0 : 1500.0);
    Envelope strike = envelope_start(0.001, 0.03, 0.0f, 0.03, 0.03);
    for (int64_t i = 0; i < count / 4; i++)
        out[(size_t)i] += velocity * 0.4f * envelope_step(strike) * lowpass_step(felt, noise_white(rng));
}

void render_note(const Instrument& in, double hz, double held, float velocity, uint32_t seed, Samples& out) {
    switch (in.kind) {
    case VOICE_FM: render_fm(in, hz, held, velocity, out); break;
    case VOICE_PAD: render_pad(in, hz, held, velocity, seed, out); break;
    case VOICE_HARP: render_harp(in, hz, held, velocity, out); break;
    case VOICE_LEAD: render_lead(in, hz, held, velocity, out); break;
    case VOICE_FLUTE: render_flute(in, hz, held, velocity, seed, out); break;
    case VOICE_KICK: render_kick(in, velocity, seed, out); break;
    case VOICE_SNARE: render_snare(in, velocity, seed, out); break;
    case VOICE_HAT: render_noise_drum(in, 9000.0, 1.2, 0.0005, velocity, seed, out); break;
    case VOICE_CRASH: render_noise_drum(in, 6000.0, 0.5, 0.002, velocity, seed, out); break;
    case VOICE_SHAKER: render_noise_drum(in, 6500.0, 1.5, 0.012, velocity, seed, out); break;
    case VOICE_TOM: render_membrane(in, hz, velocity, seed, false, out); break;
    case VOICE_TIMPANI: render_membrane(in, hz, velocity, seed, true, out); break;
    }
}
