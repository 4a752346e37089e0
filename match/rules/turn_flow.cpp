// SPDX-License-Identifier: GPL-3.0-or-later
// The turn cycle around play: set-up of a turn (phase 1), and its resolution,
// hand-over and end test (phase 3). Play itself is in play_phase.cpp.
#include "match/rules/turn_flow.h"
#include "match/rules/board_rules.h"
#include "match/rules/match_model.h"
#include "match/rules/placement.h"
#include "match/rules/skills.h"
#include "match/view/effects.h"
#include "platform/platform.h"
#include "shell/assets.h"
#include "shell/fade.h"
#include "shell/shell_state.h"

void turn_setup_phase() {
    turn_clock = 0;
    scene_timer = 0;
    seats[current_seat].can_move = 0;
    skill_active = 0;
    turn_seat = current_seat;
    // past the last skill, so the skill box opens on the character's first one
    menu_index = SKILL_COUNT;
    match_phase = 2;
    stone_owner = side_owner(current_seat);
    if (compute_move_marks(board, stone_owner, move_marks) > 0) seats[current_seat].can_move = 1;
    cursor_col = 3 + current_seat % 2;
    cursor_row = current_seat < 2 ? 3 : 4;
    cpu_use_skill = 0;
}

static int mark_at_cursor() {
    return on_board(cursor_col, cursor_row) ? move_marks[cursor_col][cursor_row] : 0;
}

// When time ran out with the cursor off the marks, chance picks a marked
// cell: every marked cell draws in column order and the last draw of 0 wins,
// scanning again until one has. Nothing marked: nothing chosen.
static void choose_at_time_up() {
    if (mark_at_cursor() != 0 || turn_clock <= CLOCK_LIMIT) return;
    cursor_col = cursor_row = -1;
    int marked = 0;
    for (auto& column : move_marks)
        for (int mark : column) marked += mark > 0;
    if (marked == 0) return;
    while (cursor_col < 0)
        for (int col = 0; col < BOARD_SIZE; col++)
            for (int row = 0; row < BOARD_SIZE; row++)
                if (move_marks[col][row] > 0 && get_random(marked) == 0) {
                    cursor_col = col;
                    cursor_row = row;
                }
}

// The chosen cell of the skills that aim: destroy, take over, or the placement
// after a lost turn has been dealt out.
static void apply_skill_choice() {
    if (!skill_needs_cell(menu_index) || cursor_col < 0) return;
    int& cell = board[cursor_col][cursor_row];
    switch (menu_index) {
    case 0:
        spawn_effect(cell_centre_x(cursor_col), cell_centre_y(cursor_row), 0, 0, pic.bomb[0], EFFECT_BLAST,
                     0, 0, 0, 0);
        remove_piece();
        play_effect(se.black);
        break;
    case 1: {
        bool block = cell >= BLOCK_OFFSET && cell < BLOCK_OFFSET + SEAT_COUNT;
        remove_piece();
        cell = block ? stone_owner + BLOCK_OFFSET : stone_owner;
        play_effect(se.magic);
        break;
    }
    default:
        place_stone();
        break;
    }
}

int next_seat_in_play(int seat) {
    int n = seats_in_play();
    int next = seat;
    for (int visited = 0; visited < n; visited++) {
        next = (next + 1) % n;
        if (seats[next].hp >= 1) return next;
        seats[next].can_move = 0;
    }
    return seat;
}

// After skill 12 the count runs 1..7 and back to 0, one step per hand-over;
// the hand-overs that find it odd give the same seat another turn.
static void hand_over() {
    int seat = current_seat;
    int& extra_moves = seats[seat].double_move_count;
    if (extra_moves % 2 != 0) {
        extra_moves++;
        if (extra_moves > 6) extra_moves = 0;
    } else {
        if (extra_moves > 0) extra_moves++;
        int next = next_seat_in_play(seat);
        if (skip_next == 1) {
            next = next_seat_in_play(next);
            skip_next = 0;
        }
        current_seat = next;
    }
    match_phase = 1;
}

bool match_end_reached() {
    int n = seats_in_play();
    int standing = 0;
    bool anyone_can_move = false;
    for (int i = 0; i < n; i++) {
        if (seats[i].hp > 0) standing++;
        if (seats[i].can_move == 1) anyone_can_move = true;
    }
    return standing < 2 || !anyone_can_move || board_full(board) || one_side_owns_all(board);
}

static void finish_turn() {
    hand_over();
    if (match_end_reached()) {
        match_phase = 4;
        scene_timer = 0;
        play_effect(se.start);
    }
}

// A placement turn resolves in one frame. A skill turn applies its cell on
// the first frame (scene_timer is past the skill's start then), restarts the
// timer, and hands over when it has waited RESOLVE_WAIT frames.
void resolution_phase() {
    if (skill_active == 0) {
        choose_at_time_up();
        if (cursor_col > -1) place_stone();
        scene_timer = 0;
        finish_turn();
    } else if (scene_timer > SKILL_START) {
        choose_at_time_up();
        apply_skill_choice();
        scene_timer = 0;
    } else if (scene_timer == RESOLVE_WAIT) {
        finish_turn();
    }
}
