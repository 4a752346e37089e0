// SPDX-License-Identifier: GPL-3.0-or-later
// The system's decoders, libpng for pictures and vorbisfile for sounds; the
// set they make is `system_decoders` (platform/decoders.h).
#pragma once
#include "platform/decoders.h"

bool libpng_decode(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int& width, int& height);
bool libpng_encode(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& bytes);

SoundStream* vorbisfile_open(const uint8_t* data, size_t size, SoundFormat& format);
long vorbisfile_read(SoundStream* stream, float*** planes, int& channels, int most);
bool vorbisfile_seek(SoundStream* stream, int64_t frame);
void vorbisfile_close(SoundStream* stream);
