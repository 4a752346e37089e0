// SPDX-License-Identifier: GPL-3.0-or-later
// The off-screen runner's settings, filled from its command line.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>
#include "tools/headless/key_script.h"
#include "shell/replay.h"
#include "net/net.h"

struct HeadlessConfig {
    KeyScriptIndex script;               // keys by frame, when not in lockstep
    bool lockstep = false;               // keys read a line a frame from standard input
    int frames = -1;                     // stop after this frame; -1 never
    int close_at = -1;                   // the window counts as closed after this frame
    FILE* trace = nullptr;
    std::string trace_path;              // as named in messages
    std::vector<std::pair<int, std::string>> shots;
    bool shots_only = false;             // --shots-only: draw no frame but those shot
    std::string audio_out;
    std::string record;                  // --record: where the keys go, made absolute
    bool replaying = false;              // --replay: keys and data files come from `replay`
    ReplayFile replay;
    bool dir_given = false;              // --dir named the working folder
    int exit_status = 0;                 // 2 when a lockstep line was bad, 1 when an output failed
    // online play: --host, --join or --watch, with --code, --name, --unpaced
    bool online = false;                 // the run is an online game from its start
    NetOptions net;
    // an online game under way (from the command line, or from the online
    // scene): keys are asked for by frame, passes are paced unless --unpaced
    bool net_active = false;
    // its shared game has begun: frames reach the trace and pictures once confirmed
    bool net_shared = false;
    std::vector<uint32_t> lan_queries;   // --lan-query: where the online scene looks for games
    FILE* shown_trace = nullptr;         // --shown-trace: frames as first shown, online
    std::string shown_trace_path;
    // For tests: the keyboard of an online run, read once a pass as the
    // window's is (null: no key is down, the keys come by frame)
    void (*online_keyboard)(unsigned char* keys) = nullptr;
};

extern HeadlessConfig headless;

// Parses the command line into `headless`, reads the key script or replay
// and enters --dir; nothing is opened for writing yet. False with a one-line reason.
bool parse_headless_arguments(int argc, char** argv, std::string& error);
// Once the working folders are entered: checks that no output lands on an
// input, a file the game keeps or another output, then opens the trace and
// starts the record. False with a one-line reason, nothing written.
bool open_headless_outputs(std::string& error);
// Reports an output file that cannot be written (one line naming it) and ends
// the run with exit status 1.
void output_failed(const std::string& path, const std::string& reason);
// Runs the game off-screen; the process's exit status.
int run_headless();
// The same for an online game (--host, --join, --watch).
int run_online();
// Online, every picture the runner shows (a new frame, or the same frame again
// while it waits for another machine), with what the screen says over the
// game: a --shot of the frame on show is the last picture shown of it.
void online_picture_shown(const uint32_t* pixels);
const char* headless_usage();
// The game's frame count (the last frame run).
int game_frame_count();
// The trace line of the frame just run, straight to the trace (offline frames).
void write_offline_trace();
// The runner's side of an online game started from the online scene (net_stage_hook).
void runner_net_stage(int stage);
// This machine's keys and typed text for `frame`, from the key script or a
// lockstep line; false when the run is to end (input ended, a bad line).
bool headless_keys_of_frame(int frame, unsigned char* keys);
// The text a field reads in the frame being run (the off-screen back-end).
void headless_type(const std::string& text);
