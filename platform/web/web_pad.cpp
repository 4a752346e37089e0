// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/web/web_input.h"

namespace {

// The standard mapping's button of each PadButton, in PadButton order.
constexpr int STANDARD_INDEX[PAD_BUTTONS] = {
    0, 1, 2, 3,   // A B X Y
    8, 9,         // Back (the standard mapping's "select"), Start
    4, 5,         // the shoulder buttons
    12, 13, 14, 15,   // the D-pad: up, down, left, right
};

int stick_value(double axis) {
    if (!(axis == axis)) return 0;   // a pad that reports no number
    if (axis < -1) axis = -1;
    if (axis > 1) axis = 1;
    return axis < 0 ? (int)(axis * 32768) : (int)(axis * 32767);
}

}  // namespace

void read_standard_pad(const bool* pressed, int button_count, const double* axes, int axis_count, PadState& pad) {
    for (int b = 0; b < PAD_BUTTONS; b++) {
        int index = STANDARD_INDEX[b];
        pad.held[b] = index < button_count && pressed[index];
    }
    pad.stick_x = axis_count > 0 ? stick_value(axes[0]) : 0;
    pad.stick_y = axis_count > 1 ? stick_value(axes[1]) : 0;
}
