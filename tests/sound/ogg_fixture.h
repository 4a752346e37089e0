// SPDX-License-Identifier: GPL-3.0-or-later
// Small Ogg Vorbis files made on the spot for the sound tests.
#pragma once
#include <functional>
#include <string>

// Encodes `frames` frames of `channels` channels at `rate` Hz; `sample(frame, channel)`
// gives each value in -1..1. Creates missing folders. False when encoding fails.
bool write_ogg(const std::string& path, int rate, int channels, int frames,
               const std::function<float(int, int)>& sample);
