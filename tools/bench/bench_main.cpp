// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmarks measure the game's own pictures and sounds: without the
// generated data set their figures would mean nothing, so they refuse to run.
#include "tools/bench/bench_data.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

const char* bench_build_dir() {
    const char* chosen = getenv("VELMORA_BENCH_BUILD");
    return chosen && *chosen ? chosen : VELMORA_BINARY_DIR;
}

static bool exists(const std::string& path, bool folder) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 && (folder ? S_ISDIR(s.st_mode) : S_ISREG(s.st_mode));
}

int main(int argc, char** argv) {
    std::string build = bench_build_dir();
    if (!exists(build + "/data/img", true) || !exists(build + "/data.dat", false)) {
        fprintf(stderr, "velmora-bench: no data set in %s (data/ and data.dat): build the data_set and data_archive targets first\n",
                build.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
