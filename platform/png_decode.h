// SPDX-License-Identifier: GPL-3.0-or-later
// PNG bytes to 0xAARRGGBB pixels, any colour type, bit depth or interlacing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

bool decode_png(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int& width, int& height);
// Checks a PNG file's structure and reads its size without decoding the image.
bool check_png(const uint8_t* data, size_t size, int& width, int& height);
// Writes 0x00RRGGBB pixels as an opaque RGB PNG; false when the file cannot be written.
bool write_png(const char* path, const uint32_t* pixels, int width, int height);
// The same into a file made new at `path`: a name already taken in any form
// (a file, a folder, a link, dangling or not) is never written through.
enum { PNG_WRITTEN, PNG_NAME_TAKEN, PNG_NOT_WRITTEN };
int write_new_png(const char* path, const uint32_t* pixels, int width, int height);
