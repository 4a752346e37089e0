// SPDX-License-Identifier: GPL-3.0-or-later
// What going back costs an online game: the size of the saved state, saving
// and restoring it, and running 8 frames again without drawing, from the
// middle of a four-computer battle of the generated data set (the busiest
// match there is: every seat thinks, gems fly, skills run). Budget: 8 frames
// again with a save and a restore under 2 ms.
#include "shell/frame_loop.h"
#include "shell/game_state.h"
#include "shell/shell_state.h"
#include "platform/platform.h"
#include "tools/headless/headless.h"
#include "tools/bench/bench_data.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// The set-up keys of tools/bench/headless_fps.sh: four computers of characters 3 to 6.
const char* SETUP_KEYS =
    "260 DOWN\n270 Z\n380 DOWN\n390 RIGHT\n400 RIGHT\n410 UP\n420 LEFT\n430 DOWN\n440 RIGHT\n450 DOWN\n460 DOWN\n"
    "470 DOWN\n480 DOWN\n490 RIGHT\n500 RIGHT\n510 RIGHT\n520 DOWN\n530 DOWN\n540 RIGHT\n550 RIGHT\n560 RIGHT\n"
    "570 RIGHT\n580 DOWN\n590 DOWN\n600 RIGHT\n610 RIGHT\n620 RIGHT\n630 RIGHT\n640 RIGHT\n650 DOWN\n660 DOWN\n"
    "670 RIGHT\n680 RIGHT\n690 RIGHT\n700 RIGHT\n710 RIGHT\n720 RIGHT\n730 DOWN\n740 DOWN\n";
constexpr int BATTLE_FRAME = 4000;   // well into the match

// Plays up to BATTLE_FRAME off-screen once; the state stays where it stopped.
bool reach_battle() {
    static bool reached = false;
    if (reached) return true;
    if (chdir(bench_build_dir()) != 0) return false;
    char folder[] = "/tmp/velmora-rollback-bench-XXXXXX";
    if (!mkdtemp(folder)) return false;
    std::string link = std::string(folder) + "/data";
    if (symlink((std::string(bench_build_dir()) + "/data").c_str(), link.c_str()) != 0) return false;
    FILE* save = fopen((std::string(folder) + "/save.dat").c_str(), "wb");
    if (!save) return false;
    unsigned char bytes[64] = {6};   // every character
    fwrite(bytes, 1, sizeof bytes, save);
    fclose(save);
    if (chdir(folder) != 0) return false;
    std::vector<KeyScriptLine> lines;
    std::string error;
    if (!parse_key_script(SETUP_KEYS, lines, error)) return false;
    headless = HeadlessConfig{};
    index_key_script(lines, headless.script);
    headless.frames = BATTLE_FRAME;
    game_main();
    reached = scene == SCENE_MATCH;
    return reached;
}

void BM_SaveAndRestore(benchmark::State& state) {
    if (!reach_battle()) return state.SkipWithError("the data set's battle could not be reached");
    std::vector<unsigned char> saved(game_state_size());
    for (auto _ : state) {
        save_game_state(saved.data());
        restore_game_state(saved.data());
        benchmark::ClobberMemory();
    }
    state.counters["state_bytes"] = (double)game_state_size();
}
BENCHMARK(BM_SaveAndRestore)->Unit(benchmark::kMicrosecond);

void BM_HashState(benchmark::State& state) {
    if (!reach_battle()) return state.SkipWithError("the data set's battle could not be reached");
    std::vector<unsigned char> saved(game_state_size());
    save_game_state(saved.data());
    for (auto _ : state) benchmark::DoNotOptimize(hash_game_state(saved.data(), saved.size()));
}
BENCHMARK(BM_HashState)->Unit(benchmark::kMicrosecond);

// A rollback as the online game makes it: back to the saved frame, then the
// frames run again with drawing off and the state saved after each.
void BM_RunEightFramesAgain(benchmark::State& state) {
    if (!reach_battle()) return state.SkipWithError("the data set's battle could not be reached");
    std::vector<unsigned char> start(game_state_size()), after(game_state_size());
    save_game_state(start.data());
    for (auto _ : state) {
        restore_game_state(start.data());
        set_drawing_enabled(0);
        for (int f = 0; f < 8; f++) {
            memset(key_state, 0, sizeof key_state);
            step_frame();
            save_game_state(after.data());
        }
        set_drawing_enabled(1);
    }
    restore_game_state(start.data());
}
BENCHMARK(BM_RunEightFramesAgain)->Unit(benchmark::kMicrosecond);

// The same frames drawn, for comparison: what a frame costs the first time.
void BM_RunEightFramesDrawn(benchmark::State& state) {
    if (!reach_battle()) return state.SkipWithError("the data set's battle could not be reached");
    std::vector<unsigned char> start(game_state_size());
    save_game_state(start.data());
    for (auto _ : state) {
        restore_game_state(start.data());
        for (int f = 0; f < 8; f++) {
            memset(key_state, 0, sizeof key_state);
            step_frame();
        }
    }
    restore_game_state(start.data());
}
BENCHMARK(BM_RunEightFramesDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace
