// SPDX-License-Identifier: GPL-3.0-or-later
// The same game on another runner: each run of runs.txt goes through this
// build's velmora-headless and through the runner VELMORA_SAME_RUNNER names
// (a command line: another decoder set, a browser build under node, a Windows
// build under wine), each in a fresh folder with the data set. The traces
// must agree byte for byte, the pictures pixel for pixel, and the sound
// sample for sample within what one step of 16 bits per decoded sample allows
// (sound_bound.h). A difference names the run, the frame and the first field,
// pixel or sample that differs.
#include "platform/decoders.h"
#include "platform/png_decode.h"
#include "sound_bound.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

struct SameRun {
    std::string name, script;
    int frames = 0;
    std::vector<int> shots;
    int sound_from = 0, sound_to = 0;
};

// A run is named by its name in test output.
void PrintTo(const SameRun& run, std::ostream* out) { *out << run.name; }

std::string same_game_folder() { return std::string(VELMORA_SOURCE_DIR) + "/tests/same_game"; }

std::vector<SameRun> same_runs() {
    std::vector<SameRun> runs;
    std::ifstream table(same_game_folder() + "/runs.txt");
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        SameRun run;
        words >> run.name >> run.script >> run.frames;
        std::vector<std::string> rest;
        for (std::string word; words >> word;) rest.push_back(word);
        if (run.name.empty() || rest.empty() || sscanf(rest.back().c_str(), "%d-%d", &run.sound_from, &run.sound_to) != 2)
            continue;
        for (size_t i = 0; i + 1 < rest.size(); i++) run.shots.push_back(atoi(rest[i].c_str()));
        runs.push_back(run);
    }
    return runs;
}

struct Outputs {
    int status = -1;
    std::string errors;
    std::vector<std::string> trace;
    std::string folder;
};

// One runner on one run, in `folder` made afresh: the script and data.dat in
// it, every output named by a path relative to it.
Outputs run_in(const std::string& runner, const SameRun& run, const std::string& folder_name) {
    Outputs out;
    std::string folder = out.folder = scratch_dir(folder_name);
    add_data_archive(folder);
    write_file(folder + "/" + run.script, read_file(same_game_folder() + "/" + run.script));
    std::string args = " --keys " + run.script + " --frames " + std::to_string(run.frames) +
                       " --trace trace.jsonl --audio-out sound.wav";
    for (int frame : run.shots) args += " --shot " + std::to_string(frame) + ":shot-" + std::to_string(frame) + ".png";
    int raw = system(("cd '" + folder + "' && " + runner + args + " >out.txt 2>errors.txt </dev/null").c_str());
    out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    out.errors = read_file(folder + "/errors.txt");
    std::ifstream in(folder + "/trace.jsonl");
    for (std::string line; std::getline(in, line);) out.trace.push_back(line);
    return out;
}

// The members of one trace line, each as "name":value, in order.
std::vector<std::string> members_of(const std::string& line) {
    std::vector<std::string> members;
    int depth = 0;
    bool in_text = false;
    size_t start = 1;
    for (size_t i = 1; i + 1 < line.size(); i++) {
        char c = line[i];
        if (in_text) {
            if (c == '\\') i++;
            else if (c == '"') in_text = false;
        } else if (c == '"') {
            in_text = true;
        } else if (c == '[' || c == '{') {
            depth++;
        } else if (c == ']' || c == '}') {
            depth--;
        } else if (c == ',' && depth == 0) {
            members.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    members.push_back(line.substr(start, line.size() - 1 - start));
    return members;
}

void expect_same_traces(const SameRun& run, const Outputs& native, const Outputs& other) {
    size_t lines = std::min(native.trace.size(), other.trace.size());
    for (size_t i = 0; i < lines; i++) {
        if (native.trace[i] == other.trace[i]) continue;
        std::vector<std::string> a = members_of(native.trace[i]), b = members_of(other.trace[i]);
        size_t m = 0;
        while (m < a.size() && m < b.size() && a[m] == b[m]) m++;
        ADD_FAILURE() << run.name << ": frame " << i + 1 << ": the trace differs first at "
                      << (m < a.size() ? a[m] : "(the line's end)") << " against "
                      << (m < b.size() ? b[m] : "(the line's end)");
        return;
    }
    EXPECT_EQ(native.trace.size(), other.trace.size()) << run.name << ": the traces end at different frames";
}

void expect_same_shots(const SameRun& run, const Outputs& native, const Outputs& other) {
    for (int frame : run.shots) {
        std::string name = "/shot-" + std::to_string(frame) + ".png";
        std::string a_bytes = read_file(native.folder + name), b_bytes = read_file(other.folder + name);
        std::vector<uint32_t> a, b;
        int aw = 0, ah = 0, bw = 0, bh = 0;
        ASSERT_TRUE(decode_png((const uint8_t*)a_bytes.data(), a_bytes.size(), a, aw, ah))
            << run.name << ": frame " << frame << ": the native picture is missing or broken";
        ASSERT_TRUE(decode_png((const uint8_t*)b_bytes.data(), b_bytes.size(), b, bw, bh))
            << run.name << ": frame " << frame << ": the other runner's picture is missing or broken";
        ASSERT_EQ(aw, bw);
        ASSERT_EQ(ah, bh);
        for (size_t p = 0; p < a.size(); p++)
            if (a[p] != b[p]) {
                ADD_FAILURE() << run.name << ": frame " << frame << ": pixel (" << p % aw << ", " << p / aw << ") is "
                              << std::hex << (a[p] & 0xFFFFFF) << " natively and " << (b[p] & 0xFFFFFF) << " there";
                break;
            }
    }
}

std::vector<int16_t> wav_samples(const std::string& path) {
    std::string bytes = read_file(path);
    std::vector<int16_t> samples;
    if (bytes.size() < 44) return samples;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        samples.push_back((int16_t)((uint8_t)bytes[i] | (uint8_t)bytes[i + 1] << 8));
    return samples;
}

// Each effect's length, from the data set as the native decoders read it.
std::map<std::string, double> effect_seconds() {
    std::map<std::string, double> seconds;
    DIR* folder = opendir((data_dir() + "/data/se").c_str());
    while (dirent* e = folder ? readdir(folder) : nullptr) {
        std::string name = e->d_name;
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".ogg") != 0) continue;
        std::string stem = name.substr(0, name.size() - 4);
        std::string bytes = read_file(data_dir() + "/data/se/" + name);
        SoundFormat format{};
        SoundStream* s = decoders.open_sound((const uint8_t*)bytes.data(), bytes.size(), format);
        if (!s) continue;   // unknown length: counted as sounding to the end
        if (format.frames > 0) seconds[stem] = (double)format.frames / format.rate;
        decoders.close_sound(s);
    }
    if (folder) closedir(folder);
    return seconds;
}

void expect_same_sound(const SameRun& run, const Outputs& native, const Outputs& other) {
    std::vector<int16_t> a = wav_samples(native.folder + "/sound.wav"), b = wav_samples(other.folder + "/sound.wav");
    ASSERT_FALSE(a.empty()) << run.name << ": no native sound";
    ASSERT_EQ(a.size(), b.size()) << run.name << ": the sounds differ in length";
    SoundBound bound = sound_bound(native.trace, effect_seconds(), a, b);
    int largest = 0;
    for (int frame = run.sound_from; frame <= run.sound_to && frame <= (int)bound.steps.size(); frame++) {
        for (int i = 0; i < 2 * SAMPLES_PER_FRAME; i++) {
            size_t at = (size_t)(frame - 1) * 2 * SAMPLES_PER_FRAME + i;
            int apart = std::abs(a[at] - b[at]);
            largest = std::max(largest, apart);
            if (apart <= bound.steps[frame - 1]) continue;
            ADD_FAILURE() << run.name << ": frame " << frame << ": sample " << at / 2 << (at % 2 ? " right" : " left")
                          << " is " << a[at] << " natively and " << b[at] << " there, " << apart
                          << " steps apart where at most " << bound.steps[frame - 1] << " may be"
                          << (bound.limited[frame - 1] ? " (the limiter acts here)" : "");
            return;
        }
    }
    ::testing::Test::RecordProperty("largest_sample_difference", largest);
}

class SameGame : public ::testing::TestWithParam<SameRun> {};

TEST_P(SameGame, TheOtherRunnerGivesTheSameTracePicturesAndSound) {
    const char* runner = getenv("VELMORA_SAME_RUNNER");
    ASSERT_TRUE(runner && *runner) << "VELMORA_SAME_RUNNER names no runner";
    const SameRun& run = GetParam();
    // each runner has folders of its own, named by its command, so several
    // runners may be compared at once
    uint32_t hash = 2166136261u;
    for (const char* c = runner; *c; c++) hash = (hash ^ (uint8_t)*c) * 16777619u;
    std::string suffix = "_" + std::to_string(hash);
    Outputs native = run_in("'" + std::string(VELMORA_BINARY_DIR) + "/velmora-headless'", run,
                            "same_game_" + run.name + "_native" + suffix);
    Outputs other = run_in(runner, run, "same_game_" + run.name + "_other" + suffix);
    ASSERT_EQ(native.status, 0) << native.errors;
    ASSERT_EQ(other.status, 0) << other.errors;
    ASSERT_FALSE(native.trace.empty());
    expect_same_traces(run, native, other);
    expect_same_shots(run, native, other);
    expect_same_sound(run, native, other);
}

INSTANTIATE_TEST_SUITE_P(Runs, SameGame, ::testing::ValuesIn(same_runs()),
                         [](const ::testing::TestParamInfo<SameRun>& info) { return info.param.name; });

}  // namespace
