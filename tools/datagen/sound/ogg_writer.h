// SPDX-License-Identifier: GPL-3.0-or-later
// Writes samples as an Ogg Vorbis file. A fixed serial number and quality make
// the bytes depend on the samples alone.
#pragma once
#include "tools/datagen/sound/synth.h"
#include <cstdint>
#include <string>

struct OggSettings {
    float quality;    // libvorbis VBR quality, -0.1 .. 1.0
    uint32_t serial;  // the logical stream's serial number
};

// Mono when `right` is null; both channels must be the same length. Samples are
// clamped to -1..1. False (with a message on stderr) when the file cannot be written.
bool write_ogg(const std::string& path, const Samples& left, const Samples* right, const OggSettings& settings,
               const char* title);
