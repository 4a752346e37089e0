// SPDX-License-Identifier: GPL-3.0-or-later
// What the Records, Options and Music room screens share: the frame picture
// with its heading, the per-cent display and the story progress they read.
#pragma once

// The fade-in of a menu scene: fade rises by 4 only while the scene is not
// leaving, so a fade-out falls by the full 8 a frame and takes 32 frames.
// True on the one frame the fade-in completes.
bool menu_fade_in();

// Up and Down move menu_index through `count` entries, wrapping; X (or Esc) puts it on
// the leaving entry `back`. Each plays select. True when any of them acted.
bool read_cursor_keys(int count, int back);

// save_data[0] kept to the chapters that exist, 0..6: a hand-edited save.dat
// must not pick pictures or characters that are not there.
int story_progress();

// The frame picture flame3 (opaque) under the heading, cell `heading` of the
// menu3 sheet at (30, 30), at the scene's fade brightness with blending off.
void draw_menu_screen(int heading);

// A per-cent value: the number with its units digit at (286, y), then `p`.
void draw_percent(int value, int y);
