// SPDX-License-Identifier: GPL-3.0-or-later
// The Loading scene's 143 steps over the generated data set, one step per
// frame as the game runs them (Arg 1: the next step starts on the next 60 Hz
// tick) or back to back (Arg 0). Counters: the slowest step and its number,
// and how long the first picture draws then wait for pixels still decoding.
#include "shell/assets.h"
#include "shell/shell_state.h"
#include "platform/platform.h"
#include "tools/bench/bench_data.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto FRAME = std::chrono::nanoseconds(16'666'667);

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_LoadingSteps(benchmark::State& state) {
    if (chdir(bench_build_dir()) != 0) {
        state.SkipWithError("no build folder");
        return;
    }
    set_archive_extension("dat");
    set_archive_enabled(1);
    set_archive_key(VELMORA_ARCHIVE_KEY);
    bool paced = state.range(0) != 0;
    double worst = 0, take_over = 0;
    int worst_step = 0;
    for (auto _ : state) {
        reset_shell_state();
        clear_asset_handles();
        pic.load = load_picture("data\\img\\load.png", 0);   // start-up's own load
        Clock::time_point frame = Clock::now();
        for (int step = 1; step <= 143; step++) {
            Clock::time_point start = Clock::now();
            perform_loading_step(step);
            double ms = ms_since(start);
            if (ms > worst) worst = ms, worst_step = step;
            if (paced) std::this_thread::sleep_until(frame += FRAME);
        }
        // what the Title's first frame would wait for: the decoder goes in load
        // order, so the last picture loaded is the last one to be ready
        Clock::time_point start = Clock::now();
        int w = 0, h = 0;
        picture_size(pic.window, &w, &h);
        take_over = std::max(take_over, ms_since(start));
        if (count_missing_assets(143) != 0) state.SkipWithError("assets missing: build the data set first");
    }
    state.counters["worst_step_ms"] = worst;
    state.counters["worst_step"] = worst_step;
    state.counters["take_over_ms"] = take_over;
}
BENCHMARK(BM_LoadingSteps)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
