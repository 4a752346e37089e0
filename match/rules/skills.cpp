// SPDX-License-Identifier: GPL-3.0-or-later
// The skills' scripts, one row per skill: a start on frame 60 of the skill
// turn and a rule for every later frame. The rules themselves live in
// skills_adding.cpp and skills_changing.cpp.
#include "match/rules/skills.h"
#include "match/rules/match_model.h"
#include "match/rules/skill_scripts.h"

struct SkillScript {
    void (*start)();
    void (*frame)();
};

static void no_script() {}

static constexpr SkillScript SKILL_SCRIPTS[SKILL_COUNT] = {
    {mark_occupied_cells, no_script},                       // 0 destroy the piece on a chosen cell
    {mark_occupied_cells, no_script},                       // 1 take over the piece on a chosen cell
    {no_script, frame_random_stone},                        // 2 one stone on a random empty cell
    {no_script, frame_rest},                                // 3 rest: four charge gems
    {start_skip_next_seat_nekopan, no_script},              // 4 the next seat loses its turn, then place
    {start_skip_next_seat_sleep, no_script},                // 5 as 4
    {start_column_draw_elf, frame_stones_up_column},        // 6 stones up a random column
    {start_column_draw_mandra, frame_clear_column},         // 7 clear a random column
    {no_script, frame_centre_stones},                       // 8 stones on the four centre cells
    {no_script, frame_leaves_and_stones},                   // 9 leaves, three random stones
    {start_spirit, frame_spirit_slide},                     // 10 slide everything toward a random side
    {start_river_piles, frame_river_piles},                 // 11 a stone on top of every column's pile
    {start_wind, frame_extra_moves},                        // 12 four extra moves
    {start_charge, frame_fill},                             // 13 fill every empty cell
    {start_fire, frame_slide_up},                           // 14 slide everything up
    {start_river, frame_slide_down},                        // 15 slide everything down
    {start_ground, frame_slide_left},                       // 16 slide everything left, with shaking
    {start_wind, frame_slide_right},                        // 17 slide everything right
    {start_sun, frame_corner_stones},                       // 18 stones on the four corners
    {start_moon, frame_clear_ring},                         // 19 clear a ring of 20 cells
    {start_meteor, frame_falling_stars},                    // 20 31 stones on random cells
    {start_scan, frame_exchange_colour_4},                  // 21 exchange pieces with the side of colour 4
    {start_scan, frame_exchange_colour_7},                  // 22 ... of colour 7
    {start_scan, frame_exchange_colour_1},                  // 23 ... of colour 1
    {start_scan, frame_exchange_colour_3},                  // 24 ... of colour 3
    {no_script, frame_neutral_spiral},                      // 25 neutral stones around the centre
    {start_wind_scan, frame_random_removals},               // 26 remove pieces at random
    {start_two_sides, frame_exchange_two_sides},            // 27 exchange the pieces of two random sides
    {no_script, frame_random_owners},                       // 28 every piece to a random side
    {start_border_scan, frame_reset_board},                 // 29 clear the board, starting position, all charge 0
};

static bool is_skill(int skill) { return skill >= 0 && skill < SKILL_COUNT; }

// A start belongs to the first pass of the skill turn's clock: a hurried clock
// (Ctrl while aiming, or the computer with nowhere to place) sets the count to
// 10 and the timer back to 1, and the timer meets 60 again in the same turn.
void skill_start(int skill) {
    if (!is_skill(skill) || turn_clock != 0) return;
    skill_work_a = PANEL_POINT[current_seat][0];
    skill_work_b = PANEL_POINT[current_seat][1];
    SKILL_SCRIPTS[skill].start();
}

void skill_frame(int skill) {
    if (is_skill(skill)) SKILL_SCRIPTS[skill].frame();
}

bool skill_needs_cell(int skill) { return skill == 0 || skill == 1 || skill == 4 || skill == 5; }
