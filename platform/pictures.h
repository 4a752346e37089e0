// SPDX-License-Identifier: GPL-3.0-or-later
// The picture table shared by the loaders and the compositor. Pictures are
// 0xAARRGGBB pixels kept for the whole run; a handle is an index into the table.
#pragma once
#include <cstdint>
#include <vector>

struct Picture {
    int width;
    int height;
    std::vector<uint32_t> pixels;   // width * height, row after row
};

// The picture a handle names, or nullptr for -1 and every handle that names nothing.
const Picture* find_picture(int handle);
// Copies a width x height block out of rows `stride` pixels apart into a new
// picture; its handle, or -1 when the size is not a drawable one.
int add_picture(const uint32_t* pixels, int width, int height, int stride);

// Where no decoder thread runs (a system without threads), decodes the oldest
// loaded picture that is still waiting, in place, and returns true; false when
// none waits or the thread does the work. A back-end calls it while it waits
// for a frame's time, so pictures are ready before the game first draws them.
bool decode_a_waiting_picture();
