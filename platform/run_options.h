// SPDX-License-Identifier: GPL-3.0-or-later
// Window choices the command line makes for one run; nothing stores them.
#pragma once

struct RunOptions {
    int window_mode = -1;   // 1 a window, 0 full screen, -1 as config.dat says
    bool sharp = false;     // scale the frame by whole multiples only
};

extern RunOptions run_options;
