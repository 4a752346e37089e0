// SPDX-License-Identifier: GPL-3.0-or-later
#include "match_fixture.h"
#include "match/rules/turn_flow.h"
#include "match/view/effects.h"
#include "menus/save_file.h"
#include "shell/assets.h"
#include "shell/shell_state.h"
#include <cstring>

void draw_board(Board& cells, const char* const rows[BOARD_SIZE]) {
    for (int row = 0; row < BOARD_SIZE; row++)
        for (int col = 0; col < BOARD_SIZE; col++) {
            char c = rows[row][col];
            int value = EMPTY_CELL;
            if (c >= '0' && c <= '3') value = c - '0';
            if (c >= 'a' && c <= 'd') value = c - 'a' + BLOCK_OFFSET;
            if (c == 'n') value = NEUTRAL_STONE;
            cells[col][row] = value;
        }
}

void start_match(int seat_count) {
    reset_shell_state();
    reset_match_model();
    clear_asset_handles();
    clear_effects();
    memset(key_hold, 0, sizeof key_hold);
    for (int c = 0; c < 8; c++) {
        pic.item[c] = ITEM_HANDLE + c;
        pic.bomb[c] = BOMB_HANDLE + c;
    }
    for (int c = 0; c < 7; c++) pic.chars_stand[c] = STAND_HANDLE + c;
    human_count = seat_count;
    cpu_count = 0;
    for (int s = 0; s < SEAT_COUNT; s++) {
        seats[s].colour = s + 1;
        seats[s].hp = s < seat_count ? 100 : 0;
        seats[s].can_move = s < seat_count ? 1 : 0;
    }
    run_score = 0;
    scene = SCENE_MATCH;
    fade = 255;
    match_phase = 1;
}

void run_frame(std::initializer_list<int> pressed) {
    for (int k : pressed) key_hold[k] = 1;
    scene_timer++;
    switch (match_phase) {
    case 1: turn_setup_phase(); break;
    case 2: play_phase(); break;
    case 3: resolution_phase(); break;
    default: break;
    }
    for (int k : pressed) key_hold[k] = 0;
}

void run_frames(int count) {
    for (int i = 0; i < count; i++) run_frame();
}

int live_effects_of_kind(int kind) {
    int n = 0;
    for (auto& e : effects) n += e.kind == kind;
    return n;
}
