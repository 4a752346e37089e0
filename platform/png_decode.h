// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files in and out, through the build's decoder set.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The game draws on 640 x 480 and its widest sheet is under 4000 pixels wide
// and holds some 2.2 million pixels: a picture past these bounds is none it can
// use, and is refused before its pixels (4 bytes each, 16 MB at most) are made.
constexpr uint32_t PNG_LARGEST_SIDE = 8192;
constexpr size_t PNG_MOST_PIXELS = (size_t)1 << 22;

// PNG bytes to 0xAARRGGBB pixels, any colour type, bit depth or interlacing.
bool decode_png(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int& width, int& height);
// Checks a PNG file's structure and reads its size without decoding the image.
bool check_png(const uint8_t* data, size_t size, int& width, int& height);
// Writes 0x00RRGGBB pixels as an opaque RGB PNG; false when the file cannot be written.
bool write_png(const char* path, const uint32_t* pixels, int width, int height);
// The same into a file made new at `path`: a name already taken in any form
// (a file, a folder, a link, dangling or not) is never written through.
enum { PNG_WRITTEN, PNG_NAME_TAKEN, PNG_NOT_WRITTEN };
int write_new_png(const char* path, const uint32_t* pixels, int width, int height);
