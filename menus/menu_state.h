// SPDX-License-Identifier: GPL-3.0-or-later
// What the menus carry from one frame to the next, in one record so that an
// online game can save it and go back to it in one copy with the rest.
#pragma once

struct MenuState {
    int run_score;      // the story run under way
    int best_score;     // save_data[1] when the run started
    int menu_column;    // free battle, on a seat row: 0 character, 1 colour
    int music_played;   // music room: Z chose a piece, so its row shows unlocked
};
extern MenuState menu_state;
