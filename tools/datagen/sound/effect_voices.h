// SPDX-License-Identifier: GPL-3.0-or-later
// The handful of gestures most sound effects are built from: a gliding tone, a
// struck bell, a band of noise whose centre glides, a pitch-dropping thump and
// a water bubble. Each adds into a buffer at a time in seconds.
#pragma once
#include "tools/datagen/sound/synth.h"

// A tone gliding exponentially from one pitch to another; linear attack, then
// an exponential decay (`decay` is the time to fall 60 dB), faded out at the end.
struct Sweep {
    double start, length;
    double from_hz, to_hz;
    Wave wave;
    float gain;
    double attack, decay;
    double vibrato_hz = 0.0, vibrato_depth = 0.0;  // depth as a fraction of the pitch
};
void add_sweep(Samples& out, const Sweep& s);

// A struck metal bar: a few inharmonic partials, the higher ones dying sooner.
struct Bell {
    double start;
    double hz;
    double decay;  // of the fundamental, to -60 dB
    float gain;
    float brightness = 1.0f;  // weight of the upper partials
};
void add_bell(Samples& out, const Bell& b);

// Band-passed white noise; the band's centre glides exponentially. The level
// rises over `attack`, holds, and falls over `release` to the end of `length`.
struct NoiseBand {
    double start, length;
    double from_hz, to_hz;
    double q;
    float gain;
    double attack, release;
    uint32_t seed;
    bool lowpass = false;  // take the lowpass output instead of the band
};
void add_noise_band(Samples& out, const NoiseBand& n);

// A body blow: a sine falling fast in pitch with a short click of noise on top.
struct Thump {
    double start;
    double from_hz, to_hz;
    double length;
    float gain;
    uint32_t seed;
};
void add_thump(Samples& out, const Thump& t);

// One bubble: a short sine rising in pitch as it decays.
void add_bubble(Samples& out, double start, double hz, double length, float gain);

// `count` tiny high pings scattered at random over a stretch, fading as it goes.
struct Sparkle {
    double start, length;
    int count;
    double low_hz, high_hz;
    float gain;
    uint32_t seed;
};
void add_sparkle(Samples& out, const Sparkle& s);

// Drives a whole sound into gentle saturation, for grit, keeping its peak level.
void saturate(Samples& s, float drive);
void lowpass_all(Samples& s, double cutoff_hz);
