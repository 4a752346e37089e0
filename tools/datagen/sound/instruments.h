// SPDX-License-Identifier: GPL-3.0-or-later
// The band that plays the game's music: a few synthesised instruments and a
// drum kit, each rendering one note at a time into a mono buffer.
#pragma once
#include "tools/datagen/sound/synth.h"

enum VoiceKind {
    VOICE_FM,     // two-operator FM: pianos, bells, basses, brass
    VOICE_PAD,    // detuned sawtooths through a lowpass: strings, pads, choir
    VOICE_HARP,   // plucked string from decaying harmonics
    VOICE_LEAD,   // one band-limited oscillator through a lowpass
    VOICE_FLUTE,  // near-sine with breath
    VOICE_KICK,
    VOICE_SNARE,
    VOICE_HAT,
    VOICE_CRASH,
    VOICE_TOM,      // pitched from the note
    VOICE_TIMPANI,  // pitched from the note
    VOICE_SHAKER,
};

struct Instrument {
    VoiceKind kind;
    double attack, decay;  // seconds (decay: to within 60 dB of the sustain)
    float sustain;         // level 0..1
    double release;        // seconds to fall 60 dB after the note ends
    double ratio;          // FM: modulator / carrier frequency
    double index;          // FM: modulation index at the strike
    double index_floor;    // FM: the index it settles to
    double index_decay;    // FM: seconds for the index to settle
    double cutoff;         // lowpass of pads and leads, Hz
    double vibrato_depth;  // fraction of the pitch
    double vibrato_rate;   // Hz; the vibrato fades in over the first 0.3 s
    double detune;         // pads: cents between the outer voices
    Wave wave;             // leads
};

// clang-format off
//                                           kind           attack decay  sus   rel   ratio index floor idecay cutoff  vib    rate  detune wave
constexpr Instrument ELECTRIC_PIANO     = {VOICE_FM,      0.002, 2.2,  0.0f, 0.4,  1.0,  1.6,  0.15, 0.9,   0,      0,     0,    0,     WAVE_SINE};
constexpr Instrument MUSIC_BOX          = {VOICE_FM,      0.001, 1.4,  0.0f, 0.5,  3.5,  1.4,  0.0,  0.6,   0,      0,     0,    0,     WAVE_SINE};
constexpr Instrument SOFT_BASS          = {VOICE_FM,      0.004, 1.2,  0.45f,0.12, 1.0,  1.2,  0.4,  0.3,   0,      0,     0,    0,     WAVE_SINE};
constexpr Instrument BOUNCY_BASS        = {VOICE_FM,      0.002, 0.35, 0.2f, 0.06, 1.0,  2.8,  0.6,  0.12,  0,      0,     0,    0,     WAVE_SINE};
constexpr Instrument DRIVING_BASS       = {VOICE_FM,      0.002, 0.25, 0.5f, 0.05, 0.5,  3.0,  1.4,  0.1,   0,      0,     0,    0,     WAVE_SINE};
constexpr Instrument BRASS              = {VOICE_FM,      0.04,  0.5,  0.75f,0.18, 1.0,  3.4,  2.0,  0.35,  0,      0.005, 5.2,  0,     WAVE_SINE};
constexpr Instrument STRINGS            = {VOICE_PAD,     0.25,  1.5,  0.8f, 0.7,  0,    0,    0,    0,     2600,   0.003, 5.5,  14,    WAVE_SAW};
constexpr Instrument WARM_PAD           = {VOICE_PAD,     0.7,   2.0,  0.85f,1.4,  0,    0,    0,    0,     1300,   0,     0,    18,    WAVE_SAW};
constexpr Instrument DARK_CHOIR         = {VOICE_PAD,     0.5,   2.0,  0.9f, 1.0,  0,    0,    0,    0,     1000,   0.004, 5.0,  10,    WAVE_SAW};
constexpr Instrument STACCATO_STRINGS   = {VOICE_PAD,     0.01,  0.25, 0.3f, 0.12, 0,    0,    0,    0,     3200,   0,     0,    12,    WAVE_SAW};
constexpr Instrument HARP               = {VOICE_HARP,    0.0015,2.6,  0.0f, 0.6,  0,    0,    0,    0,     0,      0,     0,    0,     WAVE_SINE};
constexpr Instrument SQUARE_LEAD        = {VOICE_LEAD,    0.004, 0.4,  0.55f,0.09, 0,    0,    0,    0,     3800,   0.006, 5.6,  0,     WAVE_SQUARE};
constexpr Instrument SAW_LEAD           = {VOICE_LEAD,    0.008, 0.6,  0.7f, 0.12, 0,    0,    0,    0,     3000,   0.007, 5.8,  0,     WAVE_SAW};
constexpr Instrument FLUTE              = {VOICE_FLUTE,   0.06,  1.0,  0.85f,0.18, 0,    0,    0,    0,     0,      0.009, 5.0,  0,     WAVE_SINE};
constexpr Instrument KICK               = {VOICE_KICK,    0,     0.4,  0,    0,    0,    0,    0,    0,     0,      0,     0,    0,     WAVE_SINE};
constexpr Instrument SNARE              = {VOICE_SNARE,   0,     0.2,  0,    0,    0,    0,    0,    0,     0,      0,     0,    0,     WAVE_SINE};
constexpr Instrument CLOSED_HAT         = {VOICE_HAT,     0,     0.06, 0,    0,    0,    0,    0,    0,     0,      0,     0,    0,     WAVE_SINE};
constexpr Instrument OPEN_HAT           = {VOICE_HAT,     0,     0.35, 0,    0,    0,    0,    0,    0,     0,      0,     0,    0,     WAVE_SINE};
constexpr Instrument CRASH              = {VOICE_CRASH,   0,     1.8,  0,    0,    0,    0,    0,    0,     0,      0,     0,    0,     WAVE_SINE};
constexpr Instrument TOM                = {VOICE_TOM,     0,     0.5,  0,    0,    0,    0,    0,    0,     0,      0,     0,    0,     WAVE_SINE};
constexpr Instrument TIMPANI            = {VOICE_TIMPANI, 0,     1.8,  0,    0,    0,    0,    0,    0,     0,      0,     0,    0,     WAVE_SINE};
constexpr Instrument SHAKER             = {VOICE_SHAKER,  0,     0.08, 0,    0,    0,    0,    0,    0,     0,      0,     0,    0,     WAVE_SINE};
// clang-format on

// Renders one note: `held` seconds from the strike to the release, then the
// instrument's release tail. Replaces the contents of `out`. The seed varies
// the noise and the starting phases from note to note.
void render_note(const Instrument& instrument, double hz, double held, float velocity, uint32_t seed, Samples& out);
