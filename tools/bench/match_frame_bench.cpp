// SPDX-License-Identifier: GPL-3.0-or-later
// The heaviest match frame (full board, turning background at full opacity,
// 1000 live effects, four panels) and the effect pool's first pass over
// 1000 gems, with the pictures of the generated data set.
#include "match/rules/match_model.h"
#include "match/view/effects.h"
#include "menus/save_file.h"
#include "shell/assets.h"
#include "shell/scenes.h"
#include "shell/shell_state.h"
#include "platform/platform.h"
#include "platform/png_decode.h"
#include "tools/bench/bench_data.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int LAST_PICTURE_STEP = 70;

void load_pictures_here() {
    clear_asset_handles();
    for (int step = 1; step <= LAST_PICTURE_STEP; step++) perform_loading_step(step);
}

// The data set's own pictures (the program refuses to run without them).
bool load_match_pictures() {
    static bool loaded = false;
    if (loaded) return true;
    if (chdir(bench_build_dir()) != 0) return false;
    load_pictures_here();
    loaded = pic.flame >= 0 && pic.chars_back[0] >= 0 && pic.bomb[0] >= 0;
    return loaded;
}

// Four seats of four colours, a full board of stones and blocks, a skill
// being chosen (the background turns at full opacity), a shaking board.
void set_up_busy_match() {
    reset_shell_state();
    reset_match_model();
    clear_effects();
    scene = SCENE_MATCH;
    fade = 255;
    human_count = 2;
    cpu_count = 2;
    for (int s = 0; s < SEAT_COUNT; s++) {
        seats[s].is_cpu = s >= 2;
        seats[s].colour = s + 1;
        seats[s].character = s;
        seats[s].hp = 87 + s;
        seats[s].charge = 1234;
    }
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++) board[col][row] = (col + row) % 8;
    match_phase = 2;
    skill_active = 1;
    bg_overlay_alpha = 255;
    current_seat = turn_seat = 1;
    menu_index = 5;
    shake_x = shake_y = 5;
}

int spawn_with_alpha(double x, double y, double angle, double speed, int picture, int kind, double angle_step,
                     double speed_step, double angle_target, double speed_target, int alpha) {
    int i = spawn_effect(x, y, angle, speed, picture, kind, angle_step, speed_step, angle_target, speed_target);
    if (i >= 0) effects[i].alpha = alpha;
    return i;
}

// A big turn's worth of effects: mostly gems, with bursts, flashes and the
// pictures of a skill in progress; ages spread so bursts show at every size.
void spawn_mixed_effects() {
    int n = 0;
    auto cell_x = [](int k) { return 208.0 + 32 * (k % 8); };
    auto cell_y = [](int k) { return 128.0 + 32 * (k / 8 % 8); };
    for (int k = 0; k < 600; k++, n++)
        spawn_with_alpha(cell_x(k), cell_y(k), k * 0.37, k % 2 ? 2.5 : -3.0, pic.item[1 + k % 4], EFFECT_GEM, k % 2,
                         -0.05, k % 4, -10, 255);
    for (int k = 0; k < 120; k++, n++)
        spawn_with_alpha(60 + k % 7, 110 + k % 5, 0, 0, pic.item[1], EFFECT_GEM_LANDED, 0, 0, 0, 0, 255 - 2 * k);
    for (int k = 0; k < 60; k++, n++)
        spawn_with_alpha(cell_x(k), cell_y(k), 0, 0, pic.bomb[1 + k % 4], EFFECT_BURST, 0, 0, 0, 0, 255 - 4 * k);
    for (int k = 0; k < 40; k++, n++)
        spawn_with_alpha(60 + 520 * (k % 2), 110, 0, 0, pic.bomb[0], EFFECT_GEM_FLASH, 0, 0, 0, 0, 255 - 6 * k);
    for (int k = 0; k < 60; k++, n++)
        spawn_with_alpha(cell_x(k), cell_y(k), 0, 0, pic.stone[1 + k % 4], EFFECT_FADE, 0, 0, 0, 0, 255 - 4 * k);
    for (int k = 0; k < 60; k++, n++)
        spawn_with_alpha(320 + 200 * cos(k), 240 + 200 * sin(k), k + M_PI, 13, pic.leaf, EFFECT_LEAF, 0, 0, 0, 0,
                         250 - 4 * k);
    for (int k = 0; k < 30; k++, n++)
        spawn_with_alpha(20 * k, 10 * k, M_PI / 2, 16, pic.leaf, EFFECT_WIND_LEAF, -0.05, 0, 0, 0, 250 - 8 * k);
    for (int k = 0; k < 20; k++, n++)
        spawn_with_alpha(40 * k, 20 * k, 3 * M_PI / 4, 20, pic.star, EFFECT_FALLING_STAR, 0, 0, 0, 0, 255);
    for (int k = 0; k < 7; k++, n++)
        spawn_with_alpha(60 + 520 * (k % 2), 370, 0, 1, pic.sleep, EFFECT_SLEEP_MARK, -0.01, 0, -M_PI / 2, 0, 200);
    spawn_with_alpha(220, 250, M_PI / 2, 1, pic.chars_stand[1], EFFECT_SKILL_CUT_IN, 0, 0, 0, 0, 255), n++;
    spawn_with_alpha(320, 240, 0, 0, pic.sol, EFFECT_SKY_BODY, 0, 0, 0, 0, 255), n++;
    while (n < EFFECT_POOL_SIZE) {   // the rest: more gems on their way home
        spawn_with_alpha(300 + n % 40, 200 + n % 30, 0, -1.5, pic.item[2], EFFECT_GEM, 1, -0.05, n % 4, -10, 255);
        n++;
    }
}

// Argument 1: with the 1000 effects; 0: the same frame with an empty pool.
void BM_HeaviestMatchFrame(benchmark::State& state) {
    if (!load_match_pictures()) return state.SkipWithError("the data set's pictures did not load");
    set_up_busy_match();
    if (state.range(0)) spawn_mixed_effects();
    if (state.range(0) && live_effect_count() != EFFECT_POOL_SIZE) state.SkipWithError("the pool is not full");
    static EffectRecord start[EFFECT_POOL_SIZE];
    memcpy(start, effects, sizeof effects);
    int frames = 0;
    long live = 0, counted = 0;
    for (auto _ : state) {
        // every 4 frames the effects start over, so the pool stays nearly full
        if (++frames == 4) {
            memcpy(effects, start, sizeof effects);
            frames = 0;
        }
        scene_timer = 30;   // a skill turn waiting for its start: the clock only
        frame_count++;
        clear_screen();
        match_step();
        if (counted < 1000) live += live_effect_count(), counted++;
    }
    state.counters["live"] = counted ? (double)live / counted : 0;
}
BENCHMARK(BM_HeaviestMatchFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_AdvanceThousandGems(benchmark::State& state) {
    if (!load_match_pictures()) return state.SkipWithError("the data set's pictures did not load");
    set_up_busy_match();
    // half still flying out, half homing in from the middle of the board
    for (int k = 0; k < EFFECT_POOL_SIZE; k++)
        spawn_effect(200 + k % 240, 120 + k % 250, k * 0.1, k % 2 ? 2.0 : -0.5, pic.item[1 + k % 4], EFFECT_GEM,
                     k % 2, -0.05, k % 4, -10);
    static EffectRecord start[EFFECT_POOL_SIZE];
    memcpy(start, effects, sizeof effects);
    int frames = 0;
    for (auto _ : state) {
        // restarted long before the first gem can land
        if (++frames == 20) {
            memcpy(effects, start, sizeof effects);
            frames = 0;
        }
        advance_effects();
    }
    state.counters["live"] = live_effect_count();
}
BENCHMARK(BM_AdvanceThousandGems)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
