// SPDX-License-Identifier: GPL-3.0-or-later
#include "match/rules/match_model.h"
#include "match/view/effects.h"
#include <cstring>

MatchState match_state;

int skill_cost[SKILL_COUNT];

static constexpr int SKILL_COSTS[SKILL_COUNT] = {
    5, 10, 5, 0, 10, 5, 5, 10, 20, 10, 5, 15, 20, 30, 5,
    5, 5, 5, 20, 10, 30, 15, 15, 15, 15, 5, 10, 15, 10, 30,
};

int side_owner(int seat) {
    int n = seats_in_play();
    for (int i = 0; i < n; i++)
        if (seats[i].colour == seats[seat].colour) return i;
    return seat;
}

void reset_match_model() {
    memset(&match_state, 0, sizeof match_state);
    for (auto& column : board)
        for (int& cell : column) cell = EMPTY_CELL;
    memcpy(skill_cost, SKILL_COSTS, sizeof skill_cost);
    shake_x = shake_y = 0;
}

void set_two_seat_centre() {
    board[3][3] = 0;
    board[4][4] = 0;
    board[4][3] = 1;
    board[3][4] = 1;
}
