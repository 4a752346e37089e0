// SPDX-License-Identifier: GPL-3.0-or-later
// In-process match driving for the presentation tests: the state a set-up
// scene leaves, and frames run the way the loop runs them.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

// The program's first state (asset handles kept), working folder a fresh
// scratch folder named `name` holding a link to the data set.
void reset_game(const std::string& name);

// Loads the data set's pictures and sounds once per test program; false when
// the data set is missing or incomplete.
bool load_data_set();

// What the free-battle set-up leaves for a match of `humans` + `cpus` seats
// with colours 1..n and the starting centre: scene Match, fade 0.
void enter_free_battle(int humans, int cpus);
// What the Story scene leaves for the match of `chapter`.
void enter_story_chapter(int chapter);

// One pass of the frame loop from the keyboard read to the Pause step, with
// `keys` down in this frame; the frame's sounds are kept for frame_sounds().
void run_frame(std::initializer_list<int> keys = {});
void run_frames(int count);
std::vector<std::string> frame_sounds();

// Frames until the match's fade-in has completed (the set-up frame included).
void run_until_set_up();
// Frames with Ctrl held until the story talk under way is over.
void skip_story_talk();
