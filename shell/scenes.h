// SPDX-License-Identifier: GPL-3.0-or-later
// One step per scene: update and draw one frame. A step leaves by assigning scene.
#pragma once

void loading_step();
void title_step();
void story_step();
void free_battle_step();
void records_step();
void music_room_step();
void options_step();
void high_scores_step();
void staff_roll_step();
void match_step();
void pause_step();
// The match's Esc opened the pause in this very frame: that press is not the
// pause's own. Set by the match, cleared by the pause step of the same frame.
extern bool pause_opened_this_frame;
// The online scene lives with online play in net/ (a build without online
// play has one that says so).
void online_scene_step();

// The defaults of every free battle and story run, which the Title sets each
// time it has faded in (with its music); an online game sets them once
// without passing through the Title.
void reset_game_setup(bool title_music);
// The free-battle set-up's seat row under the cursor: its seat, -1 on another row.
int setup_row_seat();
// An online game comes back to the set-up after every match: the board and
// the seats' hit points and charge start afresh, the seats are arranged and
// the set-up's music plays. The choices of the last match stay.
void online_setup_entry();
