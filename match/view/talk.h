// SPDX-License-Identifier: GPL-3.0-or-later
// The story talk before and after a match, driven by talk_step.
#pragma once

void pre_match_talk_step();     // talk_step 0..99
void after_match_talk_step();   // talk_step 100..199

// A chapter's talk script: pages walk the lines from `first` one index a
// press; at an index of `second_lines` the next line shows under it, an index
// of `skipped` (already shown as a second line) is passed at once, `end` ends
// the pages, and a `forced` line always has the given speaker (0 left, 1 right).
struct TalkLineSet { int count; int lines[16]; };
struct ForcedSpeaker { int line, side; };
struct ForcedSpeakers { int count; ForcedSpeaker list[4]; };
struct TalkScript {
    int first, end;
    TalkLineSet second_lines, skipped;
    ForcedSpeakers forced;
};

// One frame of a page at line `index`: the index after any skip, the lines to
// draw (-1 none), the forced speaker (-1 none), and whether the pages ended.
struct TalkPage { int index, first_line, second_line, speaker; bool ended; };
TalkPage talk_script_page(const TalkScript& script, int index);

const TalkScript& pre_match_script(int chapter);     // chapters 1..6
const TalkScript& after_match_script(int chapter);   // chapters 1..5

// The lines the talk drew on its last frame (-1: none).
extern int talk_lines[2];
