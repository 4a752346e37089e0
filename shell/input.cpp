// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/input.h"

void update_key_hold() {
    for (int k = 0; k < 256; k++) {
        if (key_state[k] != 0)
            key_hold[k]++;
        else
            key_hold[k] = 0;
    }
}
