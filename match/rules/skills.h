// SPDX-License-Identifier: GPL-3.0-or-later
// The skills' own scripts, dispatched by skill number from the play phase.
#pragma once

// Frame 60 of a skill turn: skill_work_a and skill_work_b are set to the
// acting seat's panel point, then the skill's start runs. Only once a skill
// turn: on a second frame 60 after a hurried clock it does nothing.
void skill_start(int skill);
// Every frame of a skill turn after 60; ends the script by setting match_phase 3.
void skill_frame(int skill);
// True for the skills whose target is a cell chosen by the seat (0, 1, 4, 5).
bool skill_needs_cell(int skill);
