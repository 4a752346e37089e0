// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/shell_state.h"

// Everything 0 but the scene (Loading) and the fade (fully bright).
static constexpr ShellState first_shell_state() {
    ShellState first{};
    first.scene = SCENE_LOADING;
    first.fade = 255;
    return first;
}

ShellState shell_state = first_shell_state();
int windowed = 0;
int bgm_volume = 40;
int se_volume = 60;

void reset_shell_state() { shell_state = first_shell_state(); }
