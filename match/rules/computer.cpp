// SPDX-License-Identifier: GPL-3.0-or-later
// A computer seat plays on fixed frames of its turn, so a watcher sees it
// think: the skill decision at 30, then either a skill (chosen at 60, used
// at 120) or a cell (scores at 60, pruning at 120, the pick at 180). The
// cell of a skill that aims follows the same steps 60 frames later.
#include "match/rules/computer.h"
#include "match/rules/skills.h"
#include "match/rules/turn_flow.h"
#include "platform/platform.h"
#include "shell/shell_state.h"
#include <cstring>

// Frames of a placement turn.
constexpr int DECIDE_FRAME = 30;
constexpr int CHOOSE_FRAME = 60;
constexpr int PRUNE_FRAME = 120;
constexpr int PICK_FRAME = 180;
// A skill's target is chosen once the skill has started, one step later.
constexpr int TARGET_DELAY = 60;
// The clock is hurried only when more than two counts are left.
constexpr int HURRY_BEFORE = CLOCK_LIMIT - 1;
// Charge a seat has to hold beyond before it thinks of a skill, by character.
constexpr int SKILL_THRESHOLD[7] = {4, 2, 4, 4, 4, 14, 4};
constexpr int RICH_CHARGE = 30;
// The chapter-6 opponent keeps its charge for the reset until it can pay.
constexpr int RESTRAINT_CHAPTER = 6;
constexpr int RESTRAINT_CHARGE = 25;
constexpr int SLIDE_CHARACTER = 4;
constexpr int COLOUR_CHARACTER = 5;
// Character 5's skills 21..24 exchange pieces with these colours.
constexpr int EXCHANGE_COLOUR[4] = {4, 7, 1, 3};

static SeatRecord& acting_seat() { return seats[turn_seat]; }

static bool own_piece_where(bool (*where)(int col, int row)) {
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++)
            if (where(col, row) && is_own_piece(board[col][row], stone_owner)) return true;
    return false;
}

// One draw of 1 in 4 for each wanted option, in order; a later success
// replaces an earlier one, and the last option stops the round at once.
// Rounds repeat until some option has succeeded.
static void draw_options(RandomDraw draw, const bool wanted[4], const int option[4]) {
    menu_index = 0;
    while (menu_index < 1)
        for (int i = 0; i < 4; i++)
            if (wanted[i] && draw(3) == 0) {
                menu_index = option[i];
                if (i == 3) break;
            }
}

// Slides push pieces toward a side where the seat already stands: up and
// down need its piece on the top or bottom row, left and right on a side column.
static void choose_slide(RandomDraw draw) {
    bool on_row_edge = own_piece_where([](int, int row) { return row == 0 || row == 7; });
    bool on_column_edge = own_piece_where([](int col, int) { return col == 0 || col == 7; });
    if (!on_row_edge && !on_column_edge) {
        cpu_use_skill = 0;
        return;
    }
    const bool wanted[4] = {on_row_edge, on_row_edge, on_column_edge, on_column_edge};
    constexpr int SLIDES[4] = {17, 16, 14, 15};
    draw_options(draw, wanted, SLIDES);
}

// The colours another seat in play has; the seat's own colour never counts.
// Returns false when there is none.
static bool choose_exchange_colour(RandomDraw draw) {
    bool wanted[4] = {};
    int own_colour = acting_seat().colour;
    for (int s = 0; s < seats_in_play(); s++)
        for (int i = 0; i < 4; i++)
            if (seats[s].colour == EXCHANGE_COLOUR[i] && EXCHANGE_COLOUR[i] != own_colour) wanted[i] = true;
    if (!wanted[0] && !wanted[1] && !wanted[2] && !wanted[3]) {
        cpu_use_skill = 0;
        return false;
    }
    constexpr int EXCHANGES[4] = {21, 22, 23, 24};
    draw_options(draw, wanted, EXCHANGES);
    return true;
}

static bool corner_playable() {
    return move_marks[0][0] > 0 || move_marks[0][7] > 0 || move_marks[7][0] > 0 || move_marks[7][7] > 0;
}

void decide_skill_use(RandomDraw draw) {
    const SeatRecord& seat = acting_seat();
    // healthier seats reach for skills more often, weaker levels too
    int r = draw((cpu_level + 2) * 50);
    if (r < seat.hp && seat.charge > SKILL_THRESHOLD[seat.character]) cpu_use_skill = 1;
    if (story_mode == 1 && reset_skill_used == 0 && seats[1].charge < RESTRAINT_CHARGE &&
        story_chapter == RESTRAINT_CHAPTER)
        cpu_use_skill = 0;
    if (seat.character == SLIDE_CHARACTER) choose_slide(draw);
    bool colour_found = seat.character == COLOUR_CHARACTER && choose_exchange_colour(draw);
    if (corner_playable()) cpu_use_skill = 0;
    if (seat.charge >= RICH_CHARGE) cpu_use_skill = 1;
    // rich with nobody to exchange with: there is no skill to use this turn
    if (seat.character == COLOUR_CHARACTER && !colour_found) cpu_use_skill = 0;
}

// Later lines override earlier ones: the richer the seat, the dearer the skill.
void choose_skill(RandomDraw draw) {
    int c = acting_seat().charge;
    switch (acting_seat().character) {
    case 0:
        menu_index = c > 9 ? 1 : 0;
        break;
    case 1:
        menu_index = 3;
        if (c > 4 && draw(1) == 0) menu_index = 2;
        if (c > 9) menu_index = 4;
        break;
    case 2:
        menu_index = draw(1) == 0 ? 5 : 6;
        if (c > 9) menu_index = 7;
        if (c > 19) menu_index = 8;
        break;
    case 3:
        menu_index = 10;
        if (c > 9 && draw(1) == 0) menu_index = 9;
        if (c > 14) menu_index = 11;
        if (c > 19) menu_index = 12;
        if (c > 29) menu_index = 13;
        break;
    case 4:   // the slide of frame 30 stays unless a dearer skill is affordable
        if (c > 9) menu_index = 19;
        if (c > 19) menu_index = 18;
        if (c > 29) menu_index = 20;
        break;
    case 5:   // the colour of frame 30
        break;
    case 6:
        menu_index = 25;
        // the exchange of two sides costs 15: below that the draw gives removal
        if (c > 9) menu_index = draw(1) != 0 && c >= skill_cost[27] ? 27 : 26;
        if (c > 14) menu_index = 27;
        if (c > 29) menu_index = 29;
        break;
    default:
        break;
    }
}

static void zero_own_pieces() {
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++)
            if (is_own_piece(board[col][row], stone_owner)) cpu_scores[col][row] = 0;
}

// Scores on `first`, pruning one step later, the pick one step after that.
static void choose_cell(int first, bool spare_own_pieces) {
    if (scene_timer == first) {
        memcpy(cpu_scores, move_marks, sizeof cpu_scores);
        if (spare_own_pieces) zero_own_pieces();
    } else if (scene_timer == first + CHOOSE_FRAME) {
        prune_scores(cpu_scores, move_marks, cpu_level);
    } else if (scene_timer == first + 2 * CHOOSE_FRAME) {
        Cell chosen = pick_best_cell(cpu_scores, get_random);
        cursor_col = chosen.col;
        cursor_row = chosen.row;
        match_phase = 3;
    }
}

// Nothing to choose: the clock runs out soon, so the turn passes quickly.
static void hurry_when_stuck(int frame) {
    if (scene_timer == frame && turn_clock < HURRY_BEFORE) hurry_clock();
}

static void placement_turn() {
    if (scene_timer == DECIDE_FRAME) decide_skill_use(get_random);
    if (cpu_use_skill == 1) {
        if (scene_timer == CHOOSE_FRAME) choose_skill(get_random);
        if (scene_timer == PRUNE_FRAME) activate_skill();
    } else if (acting_seat().can_move == 0) {
        hurry_when_stuck(CHOOSE_FRAME);
    } else {
        choose_cell(CHOOSE_FRAME, false);
    }
}

// Skills 0 and 1 aim at pieces, and not at the seat's own while others exist.
static void skill_target_turn() {
    if (acting_seat().can_move == 0) hurry_when_stuck(CHOOSE_FRAME + TARGET_DELAY);
    else choose_cell(CHOOSE_FRAME + TARGET_DELAY, menu_index == 0 || menu_index == 1);
}

void computer_turn_frame() {
    if (skill_active == 0) placement_turn();
    else if (skill_needs_cell(menu_index)) skill_target_turn();
}

void computer_takes_over_turn() {
    bool aims = skill_active == 1 && skill_needs_cell(menu_index);
    if (skill_active == 1 && !aims) return;   // the skill runs by itself
    // the frames of the cell choice that have passed, done now
    int first = aims ? CHOOSE_FRAME + TARGET_DELAY : CHOOSE_FRAME;
    if (scene_timer < first) return;
    memcpy(cpu_scores, move_marks, sizeof cpu_scores);
    if (aims && (menu_index == 0 || menu_index == 1)) zero_own_pieces();
    if (scene_timer >= first + CHOOSE_FRAME) prune_scores(cpu_scores, move_marks, cpu_level);
}
