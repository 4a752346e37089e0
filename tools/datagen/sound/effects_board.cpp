// SPDX-License-Identifier: GPL-3.0-or-later
// Stones set and turned, gems landing, blows, a seat going out, the bomb and
// the skill cut-in.
#include "tools/datagen/sound/effect_voices.h"
#include "tools/datagen/sound/effects.h"

// A stone put down on a wooden board: a knock with two wood resonances.
Samples make_set() {
    Samples s;
    add_noise_band(s, {.start = 0.0, .length = 0.03, .from_hz = 2200.0, .to_hz = 1800.0, .q = 3.0, .gain = 1.0f,
                       .attack = 0.0005, .release = 0.028, .seed = 41});
    add_sweep(s, {.start = 0.0, .length = 0.12, .from_hz = 740.0, .to_hz = 720.0, .wave = WAVE_SINE, .gain = 0.55f,
                  .attack = 0.0008, .decay = 0.1});
    add_sweep(s, {.start = 0.0, .length = 0.06, .from_hz = 1580.0, .to_hz = 1560.0, .wave = WAVE_SINE, .gain = 0.3f,
                  .attack = 0.0008, .decay = 0.04});
    add_thump(s, {.start = 0.0, .from_hz = 220.0, .to_hz = 140.0, .length = 0.1, .gain = 0.35f, .seed = 42});
    // rounding off the first spike lets the knock sound as loud as the rest
    saturate(s, 3.0f);
    return s;
}

// A stone flipping over: a quick bright rise ending in a small ping.
Samples make_change() {
    Samples s;
    add_sweep(s, {.start = 0.0, .length = 0.08, .from_hz = 900.0, .to_hz = 2600.0, .wave = WAVE_TRIANGLE, .gain = 0.45f,
                  .attack = 0.003, .decay = 0.12});
    add_bell(s, {.start = 0.055, .hz = 2637.02, .decay = 0.16, .gain = 0.35f, .brightness = 0.3f});
    add_noise_band(s, {.start = 0.0, .length = 0.02, .from_hz = 3000.0, .to_hz = 3000.0, .q = 2.0, .gain = 0.5f,
                       .attack = 0.0005, .release = 0.018, .seed = 51});
    return s;
}

// A gem arriving: three quick high pings over a breath of shimmer.
Samples make_magic() {
    Samples s;
    add_bell(s, {.start = 0.0, .hz = 2093.0, .decay = 0.28, .gain = 0.35f, .brightness = 0.4f});
    add_bell(s, {.start = 0.035, .hz = 2637.02, .decay = 0.28, .gain = 0.3f, .brightness = 0.4f});
    add_bell(s, {.start = 0.07, .hz = 3135.96, .decay = 0.3, .gain = 0.3f, .brightness = 0.4f});
    add_noise_band(s, {.start = 0.0, .length = 0.32, .from_hz = 7000.0, .to_hz = 9000.0, .q = 2.0, .gain = 0.25f,
                       .attack = 0.02, .release = 0.25, .seed = 61});
    return s;
}

// A hit: a dull thud with a gritty edge.
Samples make_damage() {
    Samples s;
    add_thump(s, {.start = 0.0, .from_hz = 170.0, .to_hz = 55.0, .length = 0.26, .gain = 0.9f, .seed = 71});
    add_noise_band(s, {.start = 0.0, .length = 0.12, .from_hz = 1500.0, .to_hz = 300.0, .q = 0.8, .gain = 0.9f,
                       .attack = 0.001, .release = 0.11, .seed = 72, .lowpass = true});
    saturate(s, 2.0f);
    return s;
}

// A seat going out: a wobbling tone falling three octaves.
Samples make_die() {
    Samples s;
    add_sweep(s, {.start = 0.0, .length = 1.0, .from_hz = 880.0, .to_hz = 110.0, .wave = WAVE_SQUARE, .gain = 0.4f,
                  .attack = 0.01, .decay = 2.5, .vibrato_hz = 9.0, .vibrato_depth = 0.03});
    add_sweep(s, {.start = 0.0, .length = 1.0, .from_hz = 587.33, .to_hz = 73.42, .wave = WAVE_TRIANGLE, .gain = 0.35f,
                  .attack = 0.01, .decay = 2.5, .vibrato_hz = 9.0, .vibrato_depth = 0.03});
    lowpass_all(s, 2400.0);
    return s;
}

// The bomb: a boom under a blast of noise that darkens as it dies, with debris.
Samples make_black() {
    Samples s;
    add_thump(s, {.start = 0.0, .from_hz = 95.0, .to_hz = 32.0, .length = 1.0, .gain = 1.0f, .seed = 81});
    add_noise_band(s, {.start = 0.0, .length = 1.2, .from_hz = 5000.0, .to_hz = 160.0, .q = 0.7, .gain = 1.3f,
                       .attack = 0.002, .release = 1.1, .seed = 82, .lowpass = true});
    Noise debris = noise_seeded(83);
    for (int i = 0; i < 24; i++) {
        double at = 0.05 + 0.8 * noise_unit(debris) * noise_unit(debris);
        add_noise_band(s, {.start = at, .length = 0.012, .from_hz = 2500.0, .to_hz = 2000.0, .q = 1.5,
                           .gain = 0.5f * (1.0f - (float)at), .attack = 0.0005, .release = 0.01, .seed = 84u + i});
    }
    saturate(s, 1.6f);
    return s;
}

// The skill cut-in: a rising swoosh with a tone climbing inside it.
Samples make_skill() {
    Samples s;
    add_noise_band(s, {.start = 0.0, .length = 0.65, .from_hz = 350.0, .to_hz = 5500.0, .q = 2.5, .gain = 1.1f,
                       .attack = 0.35, .release = 0.3, .seed = 91});
    add_sweep(s, {.start = 0.05, .length = 0.55, .from_hz = 400.0, .to_hz = 1700.0, .wave = WAVE_TRIANGLE,
                  .gain = 0.25f, .attack = 0.3, .decay = 0.6});
    add_bell(s, {.start = 0.4, .hz = 1760.0, .decay = 0.3, .gain = 0.15f, .brightness = 0.5f});
    return s;
}
