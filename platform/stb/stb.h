// SPDX-License-Identifier: GPL-3.0-or-later
// stb_image and stb_vorbis (Debian's libstb-dev, compiled here from its
// headers so a cross build needs nothing of the host's), with stb_image_write
// for the pictures the game saves; the set they make is `stb_decoders`
// (platform/decoders.h).
#pragma once
#include "platform/decoders.h"

bool stb_decode_png(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int& width, int& height);
bool stb_encode_png(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& bytes);

SoundStream* stb_open_sound(const uint8_t* data, size_t size, SoundFormat& format);
long stb_read_sound(SoundStream* stream, float*** planes, int& channels, int most);
bool stb_seek_sound(SoundStream* stream, int64_t frame);
void stb_close_sound(SoundStream* stream);
