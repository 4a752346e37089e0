// SPDX-License-Identifier: GPL-3.0-or-later
// The start and frame rule of every skill, for the table in skills.cpp.
// A start runs on frame 60 of the skill turn, a frame rule on every later
// frame until it ends the script with match_phase 3.
#pragma once
#include "match/rules/match_model.h"
#include "shell/shell_state.h"

inline bool every(int frames) { return scene_timer % frames == 0; }
inline bool odd_frame() { return scene_timer % 2 == 1; }
inline void end_skill() { match_phase = 3; }

void spawn_river();         // skills 11 and 15
void dismiss_sky_body();    // the sun, moon or meteor kept in skill_work_a fades out

// skills_adding.cpp: stones, charge and turns
void mark_occupied_cells();                 // 0, 1
void frame_random_stone();                  // 2
void frame_rest();                          // 3
void start_skip_next_seat_nekopan();        // 4
void start_skip_next_seat_sleep();          // 5
void start_column_draw_elf();               // 6
void frame_stones_up_column();              // 6
void frame_centre_stones();                 // 8
void frame_leaves_and_stones();             // 9
void start_river_piles();                   // 11
void frame_river_piles();                   // 11
void start_wind();                          // 12, 17, 26
void frame_extra_moves();                   // 12
void start_charge();                        // 13
void frame_fill();                          // 13
void start_sun();                           // 18
void frame_corner_stones();                 // 18
void start_meteor();                        // 20
void frame_falling_stars();                 // 20
void frame_neutral_spiral();                // 25

// skills_changing.cpp: slides, removals, exchanges and the reset
void start_column_draw_mandra();            // 7
void frame_clear_column();                  // 7
void start_spirit();                        // 10
void frame_spirit_slide();                  // 10
void start_fire();                          // 14
void start_river();                         // 15
void start_ground();                        // 16
void frame_slide_up();                      // 14
void frame_slide_down();                    // 15
void frame_slide_left();                    // 16
void frame_slide_right();                   // 17
void start_moon();                          // 19
void frame_clear_ring();                    // 19
void start_scan();                          // 21..24
void frame_exchange_colour_4();             // 21
void frame_exchange_colour_7();             // 22
void frame_exchange_colour_1();             // 23
void frame_exchange_colour_3();             // 24
void start_wind_scan();                     // 26
void frame_random_removals();               // 26
void start_two_sides();                     // 27
void frame_exchange_two_sides();            // 27
void frame_random_owners();                 // 28
void start_border_scan();                   // 29
void frame_reset_board();                   // 29
