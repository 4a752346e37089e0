// SPDX-License-Identifier: GPL-3.0-or-later
// In-process story runs: the whole frame loop's scene dispatch with chosen
// keys, and the states the story's scenes hand each other.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

// The program's first state with the data set loaded, working in a fresh
// scratch folder named `name` that links the data set; false when the data
// set is missing or incomplete.
bool start_game(const std::string& name);

// One pass of the frame loop from the keyboard read to the Pause step, with
// `keys` down in this frame; the sounds it started are kept for frame_sounds().
void run_frame(std::initializer_list<int> keys = {});
void run_frames(int count);
std::vector<std::string> frame_sounds();
// Frames with `keys` down until `done` holds; false after `limit` frames.
template <typename Done>
bool run_until(Done done, int limit, std::initializer_list<int> keys = {}) {
    for (int f = 0; f < limit; f++) {
        if (done()) return true;
        run_frame(keys);
    }
    return done();
}

// The Title faded in and its entry 0 chosen: the Story scene fades in with the opening.
void enter_story_from_title();
// The match of story chapter `chapter` as the run leaves it (the opening for
// chapter 1, the won chapter before for the others): scene Match, fade 0.
void enter_story_chapter(int chapter);
// The story match under way, faded in and its talk skipped with Ctrl: the countdown begins.
void skip_to_countdown();
// The running story match, faded in, talk over, at its result with `winner` chosen.
void show_result(int winner);
