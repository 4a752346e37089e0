// SPDX-License-Identifier: GPL-3.0-or-later
// The window back-end's one piece of X: a full-screen window that covers the screen.
#pragma once
#include <SDL2/SDL.h>

// Makes a full-screen window really cover its display where no window manager
// does it. SDL may size the window back once it is shown, so this is asked
// again on the first frames after a change.
void fit_fullscreen_window(SDL_Window* window);
