// SPDX-License-Identifier: GPL-3.0-or-later
// The fade and menu habits every fading scene shares.
#pragma once

// Raises fade by 4; true on the one frame the fade-in completes (entry actions).
bool fade_in_step();

// While fading_out: lowers fade by 8; when `music` >= 0 that piece's volume
// follows the fade. True on the frame fade drops below 0: fade and fading_out
// are then 0; the caller switches scene and calls finish_fade_out.
bool fade_out_step(int music);

// The tail of every fade-out: stop `music` (if >= 0) and put its volume back
// to the setting, then menu_index = 0.
void finish_fade_out(int music);

// Library volume of a percent setting (40 -> 102).
inline int volume_of(int percent) { return percent * 255 / 100; }

// Menu cursor: previous wraps from the first entry to the last, next from the
// last to the first; each move plays select. Returns the new index.
int menu_previous(int index, int count);
int menu_next(int index, int count);

// Stops all six pieces and puts their volumes back to the setting.
void stop_all_music();

// Plays an effect once from the start.
void play_effect(int sound);
// Starts a piece of music looping from its start at its loop position.
void start_music(int piece);
