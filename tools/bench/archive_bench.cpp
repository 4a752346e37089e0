// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the whole data set through the data layer: from the folder, from
// the folder with the archive search looking first (the game's own way when
// there is no data.dat), and from data.dat. Then the decompressor's speed.
#include "archive/decompress.h"
#include "archive/stream.h"
#include "tools/archive/compress.h"
#include "tools/bench/bench_data.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {


// Every file of the data set as the game names it, under `root`.
std::vector<std::string> data_set_paths(const std::string& root) {
    std::vector<std::string> paths;
    std::string folder = std::string(bench_build_dir()) + "/data";
    if (!std::filesystem::is_directory(folder)) return paths;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        std::string inside = e.path().lexically_relative(folder).generic_string();
        if (!e.is_regular_file() || inside[0] == '.') continue;
        for (char& c : inside)
            if (c == '/') c = '\\';
        paths.push_back(root + "/data\\" + inside);
    }
    return paths;
}

void load_all(benchmark::State& state, const std::vector<std::string>& paths, bool archives) {
    if (paths.empty()) {
        state.SkipWithError("no data set: build the data_set and data_archive targets first");
        return;
    }
    // archives are looked for only below the working folder, as the game runs
    if (chdir(bench_build_dir()) != 0) {
        state.SkipWithError("cannot enter the build folder");
        return;
    }
    archive_forget_unused();
    archive_set_extension("dat");
    archive_set_enabled(archives);
    archive_set_key(VELMORA_ARCHIVE_KEY);
    std::vector<uint8_t> bytes;
    int64_t total = 0;
    for (auto _ : state) {
        for (const std::string& p : paths) {
            if (!stream_read_file(p.c_str(), bytes)) {
                state.SkipWithError(("cannot read " + p).c_str());
                return;
            }
            total += (int64_t)bytes.size();
        }
    }
    state.SetBytesProcessed(total);
    state.counters["files"] = (double)paths.size();
}

void BM_LoadDataSetFromFolder(benchmark::State& state) { load_all(state, data_set_paths(bench_build_dir()), false); }

void BM_LoadDataSetFromFolderSearchingFirst(benchmark::State& state) {
    // a folder holding only a link to the data folder: every load tries each folder for an archive
    std::string dir = std::string(bench_build_dir()) + "/bench-folder-only";
    std::filesystem::create_directories(dir);
    std::error_code ec;
    std::filesystem::create_directory_symlink(std::string(bench_build_dir()) + "/data", dir + "/data", ec);
    load_all(state, data_set_paths(dir), true);
}

void BM_LoadDataSetFromArchive(benchmark::State& state) {
    if (!std::filesystem::exists(std::string(bench_build_dir()) + "/data.dat")) {
        state.SkipWithError("no data.dat: build the data_archive target first");
        return;
    }
    load_all(state, data_set_paths(bench_build_dir()), true);
}

void BM_Decompress(benchmark::State& state) {
    // text-like bytes with repeats near and far, as compressible data is
    std::string input;
    static const char* words[] = {"stone ", "gem ", "seat ", "turns ", "board ", "skill ", "charge ", "\n"};
    uint32_t seed = 1;
    while (input.size() < (4u << 20)) {
        seed = seed * 1664525u + 1013904223u;
        input += words[seed >> 29];
        if ((seed & 0xFF) == 0) input += std::to_string(seed);
    }
    std::vector<uint8_t> block;
    compress_block((const uint8_t*)input.data(), input.size(), block);
    std::vector<uint8_t> out(input.size());
    for (auto _ : state) {
        if (!decompress_block(block.data(), block.size(), out.data(), out.size())) state.SkipWithError("bad block");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)input.size());
    state.counters["ratio"] = (double)block.size() / (double)input.size();
}

void BM_Compress(benchmark::State& state) {
    std::string input;
    for (int i = 0; input.size() < (1u << 20); i++) input += "seat " + std::to_string(i % 97) + " turns the stone\n";
    std::vector<uint8_t> block;
    for (auto _ : state) compress_block((const uint8_t*)input.data(), input.size(), block);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)input.size());
}

}  // namespace

BENCHMARK(BM_LoadDataSetFromFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDataSetFromFolderSearchingFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDataSetFromArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond);
