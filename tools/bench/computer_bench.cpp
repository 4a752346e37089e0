// SPDX-License-Identifier: GPL-3.0-or-later
// One computer turn's thinking: the skill decision, the scores, the pruning
// and the pick, on a mid-game board of four seats. Argument: the level; on
// the second board level 4 leaves nothing, so the pruning runs again a level down.
#include "match/rules/board_rules.h"
#include "match/rules/computer.h"
#include "match/rules/match_model.h"
#include "platform/platform.h"
#include "shell/shell_state.h"
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

// Rows top to bottom: '.' empty, '0'..'3' stones, 'a'..'d' blocks.
constexpr const char* MID_GAME[BOARD_SIZE] = {
    "..3.....", ".2210...", "1103a32.", ".0112d3.", "..30b1..", ".c1220..", "...03...", "........",
};
// Seat 1 can only play on the second ring.
constexpr const char* SECOND_RING_ONLY[BOARD_SIZE] = {
    "........", "........", "..0000..", "..0110..", "..0110..", "..0000..", "........", "........",
};

void set_up_turn(const char* const rows[BOARD_SIZE], int level) {
    reset_shell_state();
    reset_match_model();
    human_count = 0;
    cpu_count = 4;
    for (int s = 0; s < SEAT_COUNT; s++) {
        seats[s].is_cpu = 1;
        seats[s].colour = s + 1;
        seats[s].character = 4 + s % 3;   // the slides, the colours and character 6 draw the most
        seats[s].hp = 80;
        seats[s].charge = 12;
    }
    for (int row = 0; row < BOARD_SIZE; row++)
        for (int col = 0; col < BOARD_SIZE; col++) {
            char c = rows[row][col];
            board[col][row] = c >= '0' && c <= '3' ? c - '0' : c >= 'a' && c <= 'd' ? c - 'a' + BLOCK_OFFSET : -1;
        }
    cpu_level = level;
    current_seat = turn_seat = stone_owner = 1;
    compute_move_marks(board, stone_owner, move_marks);
    seed_random(250);
}

void think(benchmark::State& state, const char* const rows[BOARD_SIZE]) {
    set_up_turn(rows, (int)state.range(0));
    for (auto _ : state) {
        cpu_use_skill = 0;
        menu_index = SKILL_COUNT;
        decide_skill_use(get_random);
        memcpy(cpu_scores, move_marks, sizeof cpu_scores);
        prune_scores(cpu_scores, move_marks, cpu_level);
        Cell chosen = pick_best_cell(cpu_scores, get_random);
        benchmark::DoNotOptimize(chosen);
    }
}

void BM_ComputerThinkingMidGame(benchmark::State& state) { think(state, MID_GAME); }
BENCHMARK(BM_ComputerThinkingMidGame)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_ComputerThinkingSecondRingOnly(benchmark::State& state) { think(state, SECOND_RING_ONLY); }
BENCHMARK(BM_ComputerThinkingSecondRingOnly)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
