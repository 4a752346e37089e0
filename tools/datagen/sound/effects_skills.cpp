// SPDX-License-Identifier: GPL-3.0-or-later
// The sounds that start the characters' skills: cats, sleep, spirits, water,
// wind, fire, earth, stars and the final reset.
#include "tools/datagen/sound/effect_voices.h"
#include "tools/datagen/sound/effects.h"
#include <algorithm>

// A smooth hump over [0, 1]: 0 at both ends, 1 in the middle.
static float hump(double t) { return (float)std::sin(PI * std::clamp(t, 0.0, 1.0)); }

// A cat's paw: two soft pops and a tiny squeak.
Samples make_nekopan() {
    Samples s;
    add_sweep(s, {.start = 0.0, .length = 0.07, .from_hz = 1400.0, .to_hz = 350.0, .wave = WAVE_SINE, .gain = 0.8f,
                  .attack = 0.001, .decay = 0.07});
    add_sweep(s, {.start = 0.09, .length = 0.07, .from_hz = 1800.0, .to_hz = 480.0, .wave = WAVE_SINE, .gain = 0.65f,
                  .attack = 0.001, .decay = 0.07});
    add_sweep(s, {.start = 0.18, .length = 0.16, .from_hz = 950.0, .to_hz = 1250.0, .wave = WAVE_TRIANGLE,
                  .gain = 0.2f, .attack = 0.03, .decay = 0.2, .vibrato_hz = 14.0, .vibrato_depth = 0.02});
    return s;
}

// A music box falling asleep: three descending notes.
Samples make_sleep() {
    Samples s;
    constexpr double notes[] = {1567.98, 1318.51, 1046.5};
    for (int i = 0; i < 3; i++)
        add_bell(s, {.start = 0.2 * i, .hz = notes[i], .decay = 0.6, .gain = 0.45f, .brightness = 0.25f});
    return s;
}

// An elf: a breath of air full of tiny glints.
Samples make_elf() {
    Samples s;
    add_noise_band(s, {.start = 0.0, .length = 1.0, .from_hz = 4500.0, .to_hz = 8000.0, .q = 1.5, .gain = 0.35f,
                       .attack = 0.2, .release = 0.7, .seed = 101});
    add_sparkle(s, {.start = 0.0, .length = 0.85, .count = 22, .low_hz = 2800.0, .high_hz = 7000.0, .gain = 0.3f,
                    .seed = 102});
    return s;
}

// A mandrake's scream: a rough voice leaping up and sliding down through
// the formants of an open "ah".
Samples make_mandra() {
    const double length = 0.55;
    int64_t count = seconds_to_samples(length);
    Samples voice((size_t)count);
    double phase = 0.0;
    for (int64_t i = 0; i < count; i++) {
        double t = (double)i / SOUND_RATE;
        double hz = t < 0.08 ? 520.0 * std::pow(950.0 / 520.0, t / 0.08) : 950.0 * std::pow(600.0 / 950.0, (t - 0.08) / 0.47);
        hz *= 1.0 + 0.04 * sine_cycle(12.0 * t);
        double step = hz / SOUND_RATE;
        voice[(size_t)i] = saw_blep(phase, step);
        phase += step;
    }
    struct Formant {
        double hz, q;
        float gain;
    };
    constexpr Formant formants[] = {{800.0, 6.0, 1.0f}, {1150.0, 7.0, 0.7f}, {2900.0, 9.0, 0.35f}};
    Samples s((size_t)count, 0.0f);
    for (const Formant& f : formants) {
        Svf filter = svf_make(f.hz, f.q);
        for (int64_t i = 0; i < count; i++) s[(size_t)i] += f.gain * svf_step(filter, voice[(size_t)i]).band;
    }
    Envelope env = envelope_start(0.02, 0.8, 0.0f, 0.8, length);
    for (int64_t i = 0; i < count; i++) s[(size_t)i] = soft_clip(2.0f * s[(size_t)i]) * envelope_step(env);
    return s;
}

// A house spirit: a hollow "oo" that rises and sinks with a slow wobble.
Samples make_zasiki() {
    const double length = 1.5;
    int64_t count = seconds_to_samples(length);
    Samples s((size_t)count);
    double phase_a = 0.0, phase_b = 0.0;
    for (int64_t i = 0; i < count; i++) {
        double t = (double)i / (double)count;
        double semitones = 5.0 * std::sin(PI * t) - 3.0 * t + 0.25 * sine_cycle(5.0 * t * length);
        double hz = 392.0 * std::pow(2.0, semitones / 12.0);
        float tremolo = 0.8f + 0.2f * sine_cycle(3.0 * t * length);
        s[(size_t)i] = hump(t) * tremolo * (0.5f * sine_cycle(phase_a) + 0.35f * sine_cycle(phase_b));
        phase_a += hz / SOUND_RATE;
        phase_b += hz * 1.007 / SOUND_RATE;
    }
    add_noise_band(s, {.start = 0.0, .length = length, .from_hz = 700.0, .to_hz = 350.0, .q = 3.0, .gain = 0.25f,
                       .attack = 0.5, .release = 0.8, .seed = 111});
    return s;
}

// A river: dark running water with bubbles rising through it.
Samples make_river() {
    Samples s;
    add_noise_band(s, {.start = 0.0, .length = 1.5, .from_hz = 900.0, .to_hz = 700.0, .q = 0.7, .gain = 0.5f,
                       .attack = 0.25, .release = 0.55, .seed = 121, .lowpass = true});
    Noise rng = noise_seeded(122);
    for (int i = 0; i < 40; i++) {
        double when = 0.05 + 1.3 * noise_unit(rng);
        double hz = 300.0 + 800.0 * noise_unit(rng);
        float level = 0.12f + 0.12f * noise_unit(rng);
        level *= hump(when / 1.45);
        add_bubble(s, when, hz, 0.02 + 0.03 * noise_unit(rng), level);
    }
    return s;
}

// A gust: noise through a resonant band that swings up and back down.
Samples make_wind() {
    const double length = 1.6;
    int64_t count = seconds_to_samples(length);
    Samples s((size_t)count);
    Noise rng = noise_seeded(131);
    Svf filter = svf_make(400.0, 2.5);
    for (int64_t i = 0; i < count; i++) {
        double t = (double)i / (double)count;
        if (i % 32 == 0) {
            double wobble = 0.25 * sine_cycle(2.3 * t * length);
            svf_tune(filter, 380.0 * std::pow(2.0, 1.4 * std::sin(PI * t) + wobble), 2.5);
        }
        float level = std::pow(hump(t), 1.5f) * (0.85f + 0.15f * sine_cycle(4.1 * t * length));
        s[(size_t)i] = level * svf_step(filter, noise_white(rng)).band;
    }
    return s;
}

// Power gathering: a buzzing tone climbing three octaves, throbbing faster and faster.
Samples make_charge() {
    const double length = 1.15;
    int64_t count = seconds_to_samples(length);
    Samples s((size_t)count);
    Svf filter = svf_make(300.0, 1.5);
    double phase = 0.0, throb = 0.0;
    for (int64_t i = 0; i < count; i++) {
        double t = (double)i / (double)count;
        double hz = 110.0 * std::pow(8.0, t);
        double step = hz / SOUND_RATE;
        if (i % 32 == 0) svf_tune(filter, 300.0 + 4000.0 * t * t, 1.5);
        float rise = (float)std::min(1.0, t * 4.0) * (float)std::min(1.0, (1.0 - t) * 12.0);
        float pulse = 0.65f + 0.35f * sine_cycle(throb);
        s[(size_t)i] = rise * pulse * svf_step(filter, saw_blep(phase, step)).low * 0.6f;
        phase += step;
        throb += (6.0 + 30.0 * t) / SOUND_RATE;
    }
    add_noise_band(s, {.start = 0.1, .length = 1.0, .from_hz = 500.0, .to_hz = 6000.0, .q = 4.0, .gain = 0.35f,
                       .attack = 0.8, .release = 0.15, .seed = 141});
    add_bell(s, {.start = 0.95, .hz = 1760.0, .decay = 0.25, .gain = 0.2f, .brightness = 0.5f});
    return s;
}

// Fire rushing upward, crackling.
Samples make_up() {
    Samples s;
    add_noise_band(s, {.start = 0.0, .length = 1.0, .from_hz = 250.0, .to_hz = 3500.0, .q = 1.2, .gain = 1.0f,
                       .attack = 0.6, .release = 0.4, .seed = 151});
    add_noise_band(s, {.start = 0.0, .length = 1.0, .from_hz = 300.0, .to_hz = 300.0, .q = 0.7, .gain = 0.4f,
                       .attack = 0.3, .release = 0.5, .seed = 152, .lowpass = true});
    Noise rng = noise_seeded(153);
    for (int i = 0; i < 30; i++) {
        double when = 0.1 + 0.8 * noise_unit(rng);
        double hz = 1500.0 + 2500.0 * noise_unit(rng);
        add_noise_band(s, {.start = when, .length = 0.008, .from_hz = hz, .to_hz = hz, .q = 2.0,
                           .gain = 0.6f * hump(when), .attack = 0.0005, .release = 0.007, .seed = 154u + i});
    }
    return s;
}

// A splash: a burst of spray, a plunge and a few drops after.
Samples make_water() {
    Samples s;
    add_noise_band(s, {.start = 0.0, .length = 0.35, .from_hz = 3200.0, .to_hz = 1200.0, .q = 0.8, .gain = 1.0f,
                       .attack = 0.003, .release = 0.32, .seed = 171});
    add_thump(s, {.start = 0.0, .from_hz = 320.0, .to_hz = 120.0, .length = 0.18, .gain = 0.3f, .seed = 172});
    Noise rng = noise_seeded(173);
    for (int i = 0; i < 10; i++) {
        double when = 0.1 + 0.5 * noise_unit(rng);
        add_bubble(s, when, 500.0 + 1000.0 * noise_unit(rng), 0.03 + 0.03 * noise_unit(rng),
                   0.25f * (1.0f - (float)when));
    }
    return s;
}

// The earth moving: a deep rumble with a crunch on top so small speakers carry it.
Samples make_ground() {
    Samples s;
    add_noise_band(s, {.start = 0.0, .length = 1.3, .from_hz = 260.0, .to_hz = 120.0, .q = 0.7, .gain = 2.2f,
                       .attack = 0.15, .release = 0.8, .seed = 181, .lowpass = true});
    add_sweep(s, {.start = 0.0, .length = 1.3, .from_hz = 52.0, .to_hz = 38.0, .wave = WAVE_SINE, .gain = 0.45f,
                  .attack = 0.1, .decay = 2.0, .vibrato_hz = 7.0, .vibrato_depth = 0.08});
    add_noise_band(s, {.start = 0.0, .length = 1.1, .from_hz = 700.0, .to_hz = 500.0, .q = 1.0, .gain = 0.25f,
                       .attack = 0.1, .release = 0.7, .seed = 182});
    return s;
}

// A giant's two stomps and the long rumble they leave.
Samples make_daidara() {
    Samples s;
    for (int step = 0; step < 2; step++) {
        double at = 0.55 * step;
        add_thump(s, {.start = at, .from_hz = 85.0, .to_hz = 30.0, .length = 0.7, .gain = 1.0f, .seed = 191u + step});
        add_noise_band(s, {.start = at, .length = 0.3, .from_hz = 900.0, .to_hz = 150.0, .q = 0.7, .gain = 1.2f,
                           .attack = 0.002, .release = 0.28, .seed = 193u + step, .lowpass = true});
    }
    add_noise_band(s, {.start = 0.0, .length = 1.9, .from_hz = 220.0, .to_hz = 110.0, .q = 0.7, .gain = 1.4f,
                       .attack = 0.1, .release = 1.4, .seed = 195, .lowpass = true});
    saturate(s, 1.5f);
    return s;
}

// A shooting star: a falling whistle with a fizzing trail.
Samples make_star() {
    Samples s;
    add_sweep(s, {.start = 0.0, .length = 0.38, .from_hz = 4200.0, .to_hz = 1400.0, .wave = WAVE_TRIANGLE,
                  .gain = 0.35f, .attack = 0.006, .decay = 0.4});
    add_noise_band(s, {.start = 0.0, .length = 0.38, .from_hz = 6500.0, .to_hz = 2500.0, .q = 3.0, .gain = 0.4f,
                       .attack = 0.01, .release = 0.3, .seed = 201});
    add_sparkle(s, {.start = 0.03, .length = 0.3, .count = 6, .low_hz = 5000.0, .high_hz = 8000.0, .gain = 0.2f,
                    .seed = 202});
    return s;
}

// The final reset: everything sucked upward, then one bright crash.
Samples make_skill_border() {
    Samples s;
    add_noise_band(s, {.start = 0.0, .length = 1.1, .from_hz = 200.0, .to_hz = 8000.0, .q = 1.5, .gain = 0.8f,
                       .attack = 1.0, .release = 0.1, .seed = 211});
    constexpr double chord[] = {1.0, 1.5, 2.0};
    for (double ratio : chord)
        add_sweep(s, {.start = 0.0, .length = 1.1, .from_hz = 110.0 * ratio, .to_hz = 440.0 * ratio,
                      .wave = WAVE_SAW, .gain = 0.12f, .attack = 1.0, .decay = 3.0});
    Samples crash;
    add_thump(crash, {.start = 0.0, .from_hz = 110.0, .to_hz = 40.0, .length = 0.6, .gain = 0.8f, .seed = 212});
    constexpr double bells[] = {1046.5, 1318.51, 1567.98};
    for (double hz : bells) add_bell(crash, {.start = 0.0, .hz = hz, .decay = 0.85, .gain = 0.22f, .brightness = 0.6f});
    add_noise_band(crash, {.start = 0.0, .length = 0.85, .from_hz = 6000.0, .to_hz = 4000.0, .q = 0.6, .gain = 0.6f,
                           .attack = 0.002, .release = 0.8, .seed = 213});
    mix_at(s, crash, seconds_to_samples(1.1), 1.0f);
    return s;
}
