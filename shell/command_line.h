// SPDX-License-Identifier: GPL-3.0-or-later
// The window game's command line: window mode for this run, the working
// folder, records and replays, sharp pixels, help and version.
#pragma once
#include <string>
#include "net/net.h"

struct CommandLine {
    int window_mode = -1;     // 1 --window, 0 --fullscreen, -1 as config.dat says
    bool sharp = false;
    std::string dir, record, replay;
    bool help = false, version = false;
    NetOptions net;           // --host, --join, --watch with --code and --name
    bool port_mapping_off = false;   // --no-port-mapping
};

// False with a one-line reason for an unknown option, a missing value or a clash.
bool parse_command_line(int argc, char** argv, CommandLine& line, std::string& error);
const char* velmora_usage();
// What --version prints for `program`: the version, the licence and where
// the credits of the libraries and fonts are.
std::string version_text(const char* program);
// The whole program behind the command line; its exit status.
int velmora_main(int argc, char** argv);
// The same in parts, around game_begin, game_run_frame and game_finish for a
// system that calls each frame from outside: velmora_prepare reads the command
// line and readies the run (false with the exit status when the game is not
// to start: --help, a bad option, no data set); velmora_after_game takes the
// game's result once it has ended and gives the exit status.
bool velmora_prepare(int argc, char** argv, int& status);
int velmora_after_game(int result);
