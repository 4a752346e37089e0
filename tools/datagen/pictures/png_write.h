// SPDX-License-Identifier: GPL-3.0-or-later
// A small PNG writer with fixed settings, so the same pixels always give the
// same file: no time stamp, no text chunks, one IDAT, zlib level 6; a palette
// when the picture has at most 256 colours.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class PngColour {
    RGB,    // opaque picture: the alpha channel is dropped
    RGBA,   // straight (not premultiplied) alpha
};

// `rgba` holds width x height pixels of 4 bytes R, G, B, A, rows top to bottom.
bool write_png_file(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height,
                    PngColour colour);
