// SPDX-License-Identifier: GPL-3.0-or-later
// Driving the menus through velmora-headless: key scripts, the frames at which
// each scene is ready for input, and reading the trace by frame number.
#pragma once
#include "test_support.h"
#include <string>
#include <vector>

// The Title is ready for input on frame 250 of a run (186 frames of loading,
// 64 of fade-in); a confirmed choice fades out in 32 frames and the next scene
// fades in for 64.
constexpr int TITLE_READY = 250;
constexpr int FADE_OUT_FRAMES = 32;
constexpr int FADE_IN_FRAMES = 64;
// Frames from a confirming key until the next scene takes input.
constexpr int NEXT_SCENE_READY = FADE_OUT_FRAMES + FADE_IN_FRAMES;

// One step of a script: the keys down in one frame ("" = none), e.g. "UP DOWN".
using KeySteps = std::vector<std::string>;

// Writes `steps` as a key script, one step every other frame from `first` (so
// every step is a fresh press), and returns the frame after the last step.
int add_steps(std::string& script, int first, const KeySteps& steps);

struct MenuRun {
    std::string dir;           // the working folder (config.dat, save.dat)
    RunResult result;
    // The trace line of `frame` (frames count from 1); fails the test if absent.
    const std::string& at(int frame) const;
    int last_frame() const;
};

// Runs the game in a fresh folder named `name` with the data set, the key
// script and `extra` runner arguments ("{dir}" in them stands for the
// folder, e.g. "--shot 300:{dir}/a.png"); `save` (if not empty) becomes save.dat.
MenuRun run_menus(const std::string& name, const std::string& script, int frames,
                  const std::vector<int>& save = {}, const std::string& extra = "");
// The same in a folder the caller has prepared with menu_dir.
std::string menu_dir(const std::string& name, const std::vector<int>& save = {});
MenuRun run_in(const std::string& dir, const std::string& script, int frames, const std::string& extra = "");

// save.dat bytes: sixteen little-endian ints.
std::string save_bytes(const std::vector<int>& values);
// A save file with story progress `progress` and an empty score table.
std::vector<int> progress_save(int progress);
std::vector<int> le_ints(const std::string& bytes);

// Steps from the Title's entry 0 to the scene of `entry`, confirming with Z.
KeySteps title_entry(int entry);

// Adds the steps that choose Title entry `entry` on the first frame the Title
// takes input; returns the frame on which that scene takes input.
int enter_from_title(std::string& script, int entry);

// Loudness of the mixed sound of each game frame (800 stereo sample frames),
// from the runner's --audio-out file.
std::vector<double> frame_loudness(const std::string& wav_path);
