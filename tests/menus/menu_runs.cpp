// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu_runs.h"
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

int add_steps(std::string& script, int first, const KeySteps& steps) {
    int frame = first;
    for (const std::string& keys : steps) {
        if (!keys.empty()) script += std::to_string(frame) + " " + keys + "\n";
        frame += 2;
    }
    return frame;
}

const std::string& MenuRun::at(int frame) const {
    static const std::string none;
    for (const std::string& line : result.trace)
        if (trace_int(line, "frame") == frame) return line;
    ADD_FAILURE() << "no trace line for frame " << frame << " (last frame " << last_frame() << ")";
    return none;
}

int MenuRun::last_frame() const { return result.trace.empty() ? 0 : trace_int(result.trace.back(), "frame"); }

std::string save_bytes(const std::vector<int>& values) {
    std::string bytes;
    for (int v : values)
        for (int i = 0; i < 4; i++) bytes += (char)((uint32_t)v >> (8 * i) & 0xff);
    return bytes;
}

std::vector<int> progress_save(int progress) {
    std::vector<int> values(16, 0);
    values[0] = progress;
    return values;
}

std::vector<int> le_ints(const std::string& bytes) {
    std::vector<int> values;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) v |= (uint32_t)(uint8_t)bytes[at + i] << (8 * i);
        values.push_back((int)v);
    }
    return values;
}

std::string menu_dir(const std::string& name, const std::vector<int>& save) {
    std::string dir = scratch_dir("menus_" + name);
    add_data_folder(dir);
    if (!save.empty()) write_file(dir + "/save.dat", save_bytes(save));
    return dir;
}

MenuRun run_in(const std::string& dir, const std::string& script, int frames, const std::string& extra) {
    MenuRun run;
    run.dir = dir;
    write_file(dir + "/keys.txt", script);
    std::string args = extra;
    for (size_t at; (at = args.find("{dir}")) != std::string::npos;) args.replace(at, 5, dir);
    run.result = run_headless_game("--dir '" + dir + "' --keys '" + dir + "/keys.txt' --frames " +
                                   std::to_string(frames) + " " + args);
    EXPECT_EQ(run.result.status, 0) << run.result.errors;
    return run;
}

MenuRun run_menus(const std::string& name, const std::string& script, int frames, const std::vector<int>& save,
                  const std::string& extra) {
    return run_in(menu_dir(name, save), script, frames, extra);
}

KeySteps title_entry(int entry) {
    KeySteps steps(entry, "DOWN");
    steps.push_back("Z");
    return steps;
}

int enter_from_title(std::string& script, int entry) {
    int z_frame = add_steps(script, TITLE_READY, title_entry(entry)) - 2;
    return z_frame + NEXT_SCENE_READY;
}

std::vector<double> frame_loudness(const std::string& wav_path) {
    std::string bytes = read_file(wav_path);
    std::vector<double> loudness;
    constexpr size_t HEADER = 44, FRAME_BYTES = 800 * 2 * 2;
    for (size_t at = HEADER; at + FRAME_BYTES <= bytes.size(); at += FRAME_BYTES) {
        double sum = 0;
        for (size_t i = 0; i < FRAME_BYTES; i += 2) {
            int16_t s = (int16_t)((uint8_t)bytes[at + i] | (uint8_t)bytes[at + i + 1] << 8);
            sum += (double)s * s;
        }
        loudness.push_back(std::sqrt(sum / (FRAME_BYTES / 2)));
    }
    return loudness;
}
