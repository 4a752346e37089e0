// SPDX-License-Identifier: GPL-3.0-or-later
// Where a window shows the 640 x 480 frame, and the F12 screen shot: what
// every windowed back-end does the same way.
#pragma once
#include <cstdint>

struct FramePlace {
    int x, y, w, h;
    bool whole_multiple;   // shown pixel for pixel (sharp); else scaled smoothly
};

// The frame's place in a window of w x h pixels: 4:3 kept, centred between
// black bars, as large as fits; sharp pixels keep to whole multiples of
// 640 x 480 whenever at least one fits.
FramePlace frame_place(int w, int h, bool sharp);

// The frame on screen, at 640 x 480, as the first free velmora-NNNN.png
// beside save.dat; one line on standard output names it (standard error
// when it cannot be written). `frame` is the frame's number, for that line.
void write_screen_shot(const uint32_t* pixels, int frame);
