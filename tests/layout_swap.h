// SPDX-License-Identifier: GPL-3.0-or-later
// For the window tests on a virtual display: what setxkbmap de does to two
// letters, Z and Y changing places, without a keyboard map of the system's.
#pragma once
#include <X11/Xlib.h>

inline void swap_y_and_z(Display* x) {
    KeyCode y_place = XKeysymToKeycode(x, XStringToKeysym("y"));
    KeyCode z_place = XKeysymToKeycode(x, XStringToKeysym("z"));
    KeySym z[2] = {XStringToKeysym("z"), XStringToKeysym("Z")};
    KeySym y[2] = {XStringToKeysym("y"), XStringToKeysym("Y")};
    XChangeKeyboardMapping(x, y_place, 2, z, 1);
    XChangeKeyboardMapping(x, z_place, 2, y, 1);
    XSync(x, False);
}
