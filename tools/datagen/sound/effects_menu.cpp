// SPDX-License-Identifier: GPL-3.0-or-later
// Menu cursor and confirm, story text, the countdown, the turn clock and the
// gong that opens and closes a match.
#include "tools/datagen/sound/effect_voices.h"
#include "tools/datagen/sound/effects.h"

// A soft, short blip: heard on every cursor move, so it must not tire the ear.
Samples make_select() {
    Samples s;
    add_sweep(s, {.start = 0.0, .length = 0.1, .from_hz = 1480.0, .to_hz = 1180.0, .wave = WAVE_SINE, .gain = 0.7f,
                  .attack = 0.002, .decay = 0.08});
    add_sweep(s, {.start = 0.0, .length = 0.05, .from_hz = 740.0, .to_hz = 590.0, .wave = WAVE_TRIANGLE, .gain = 0.25f,
                  .attack = 0.002, .decay = 0.045});
    return s;
}

// Two short low buzzes falling a semitone: "no". Unlike select's bright
// chirp, it says a key was heard and refused.
Samples make_refuse() {
    Samples s;
    for (int k = 0; k < 2; k++) {
        double start = 0.085 * k;
        add_sweep(s, {.start = start, .length = 0.075, .from_hz = 233.08 - 13.0 * k, .to_hz = 226.0 - 13.0 * k,
                      .wave = WAVE_SQUARE, .gain = 0.32f, .attack = 0.004, .decay = 0.06});
        add_sweep(s, {.start = start, .length = 0.075, .from_hz = 116.54 - 6.5 * k, .to_hz = 113.0 - 6.5 * k,
                      .wave = WAVE_TRIANGLE, .gain = 0.45f, .attack = 0.004, .decay = 0.065});
    }
    return s;
}

// Two rising bell strokes, a fourth apart: "yes".
Samples make_enter() {
    Samples s;
    add_bell(s, {.start = 0.0, .hz = 987.77, .decay = 0.45, .gain = 0.5f, .brightness = 0.6f});
    add_bell(s, {.start = 0.075, .hz = 1318.51, .decay = 0.55, .gain = 0.55f, .brightness = 0.6f});
    return s;
}

// A paper swish with a faint blip inside: page turns and lines of talk.
Samples make_talk() {
    Samples s;
    add_noise_band(s, {.start = 0.0, .length = 0.1, .from_hz = 1400.0, .to_hz = 4800.0, .q = 1.1, .gain = 0.8f,
                       .attack = 0.025, .release = 0.07, .seed = 11});
    add_sweep(s, {.start = 0.01, .length = 0.035, .from_hz = 1900.0, .to_hz = 2300.0, .wave = WAVE_SINE, .gain = 0.15f,
                  .attack = 0.003, .decay = 0.03});
    return s;
}

// The countdown beep: a steady, clear tone.
Samples make_ready() {
    Samples s;
    add_sweep(s, {.start = 0.0, .length = 0.2, .from_hz = 880.0, .to_hz = 880.0, .wave = WAVE_TRIANGLE, .gain = 0.6f,
                  .attack = 0.004, .decay = 2.0});
    add_sweep(s, {.start = 0.0, .length = 0.2, .from_hz = 1760.0, .to_hz = 1760.0, .wave = WAVE_SINE, .gain = 0.15f,
                  .attack = 0.004, .decay = 0.8});
    return s;
}

// The clock's last seconds: a dry, high tick.
Samples make_time() {
    Samples s;
    add_noise_band(s, {.start = 0.0, .length = 0.035, .from_hz = 4200.0, .to_hz = 3600.0, .q = 4.0, .gain = 1.2f,
                       .attack = 0.0008, .release = 0.03, .seed = 21});
    add_sweep(s, {.start = 0.0, .length = 0.1, .from_hz = 3150.0, .to_hz = 3100.0, .wave = WAVE_SINE, .gain = 0.35f,
                  .attack = 0.0008, .decay = 0.09});
    add_sweep(s, {.start = 0.0, .length = 0.03, .from_hz = 1600.0, .to_hz = 1500.0, .wave = WAVE_SINE, .gain = 0.2f,
                  .attack = 0.0008, .decay = 0.025});
    return s;
}

// A gong: inharmonic partials, the lowest blooming a little after the strike.
Samples make_start() {
    struct GongPartial {
        double ratio;
        float gain;
        double attack, decay;
    };
    constexpr GongPartial partials[] = {
        {1.0, 0.5f, 0.03, 1.9},     {1.004, 0.35f, 0.04, 1.8}, {1.47, 0.35f, 0.008, 1.4}, {2.09, 0.3f, 0.004, 1.1},
        {2.56, 0.22f, 0.004, 0.9}, {3.21, 0.16f, 0.003, 0.7}, {4.12, 0.1f, 0.002, 0.5},  {5.37, 0.06f, 0.002, 0.35},
    };
    const double base = 174.61;
    Samples s;
    for (const GongPartial& p : partials)
        add_sweep(s, {.start = 0.0, .length = 1.95, .from_hz = base * p.ratio, .to_hz = base * p.ratio * 0.997,
                      .wave = WAVE_SINE, .gain = p.gain, .attack = p.attack, .decay = p.decay});
    add_noise_band(s, {.start = 0.0, .length = 0.06, .from_hz = 900.0, .to_hz = 500.0, .q = 0.8, .gain = 0.5f,
                       .attack = 0.001, .release = 0.05, .seed = 31});
    return s;
}
