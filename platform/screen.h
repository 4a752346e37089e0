// SPDX-License-Identifier: GPL-3.0-or-later
// The 640 x 480 frame buffer every draw lands in, 0x00RRGGBB per pixel.
#pragma once
#include <cstdint>
#include "platform/platform.h"

extern uint32_t screen_pixels[SCREEN_WIDTH * SCREEN_HEIGHT];
