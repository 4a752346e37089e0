// SPDX-License-Identifier: GPL-3.0-or-later
// What the back-end asks of the page around it (index.html's script, as
// Module.page): the canvas, Web Audio, full screen, the tab's visibility and
// the hooks a test of the page uses.
#pragma once
#include <cstdint>

void page_show_frame(const uint32_t* rgba);   // 640 x 480, R G B A bytes
// After frame `frame` was shown, made in `work_ms`: the page stores changed
// save files and counts frame times. True while the page holds the game at
// this frame (a test that looks at it): no frame runs until it lets go.
bool page_frame_done(int frame, double work_ms);
// The keys of a frame, for the page's record of what it played.
void page_note_keys(int frame, const unsigned char* keys);
void page_shot_wanted();
bool page_take_shot_wish();
void page_toggle_full_screen();
// A key or click: the browser lets sound start from here.
void page_player_acted();
void page_open_sound();
void page_close_sound();
bool page_sound_running();
bool page_closed();
// The page was opened with a key script, put beside the data set as page.keys.
bool page_has_key_script();
void page_game_ended(int result);
