// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a picture along a line of samples, for turned and scaled draws.
#pragma once
#include <cstdint>
#include "platform/pictures.h"

// out[k] = the picture's pixel at (u + k * du, v + k * dv) for k in 0..count-1,
// and-ed with `keep`; coordinates are 32.32 fixed point and every one of them
// must lie inside the picture.
void sample_line(const Picture& picture, long long u, long long v, long long du, long long dv, int count,
                 uint32_t keep, uint32_t* out);
