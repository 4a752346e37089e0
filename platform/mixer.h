// SPDX-License-Identifier: GPL-3.0-or-later
// The software mixer behind play_sound: 48000 Hz, stereo, 16-bit output.
#pragma once
#include <cstdint>

constexpr int MIXER_RATE = 48000;

// Fills `frames` stereo sample frames (2 * frames int16 values). Called by the
// audio device's thread in the window, once per frame with 800 in the runner.
// The caller holds the audio lock.
void mixer_render(int16_t* out, int frames);
