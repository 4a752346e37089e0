// SPDX-License-Identifier: GPL-3.0-or-later
// Running the game and its tools against hostile files: commands with a time
// limit, an unprivileged user for the permission cases, and folder snapshots
// that show whether anything was touched.
#pragma once
#include "test_support.h"
#include <map>
#include <string>

// A run stopped by the time limit exits with this status.
constexpr int TIMED_OUT = 124;

struct CommandRun {
    int status;           // exit status; TIMED_OUT when it had to be stopped
    std::string errors;   // what it wrote to standard error
};
// Runs a shell command with a time limit of `seconds`, standard input empty.
CommandRun run_command(const std::string& command, int seconds = 120);

std::string sh_quote(const std::string& s);
std::string headless_binary();
std::string archive_binary();
// Prefix that runs a command as the unprivileged user `nobody` (CI runs as
// root, which may read and write any file whatever its rights).
std::string as_nobody();
constexpr int NOBODY = 65534;

// A fresh game folder with a link to the data set; the folder is open to all,
// so `nobody` can write its temporary files there.
std::string game_dir(const std::string& name);
// A fresh game folder with a copy of the data set, for tests that change it.
std::string game_dir_with_data_copy(const std::string& name);

// Every entry under `folder` (links not followed): its kind, and the bytes
// of regular files.
std::map<std::string, std::string> snapshot(const std::string& folder);

// A save.dat: sixteen little-endian ints.
std::string save_bytes(std::initializer_list<int> values);
// The number in `field` of the last trace line in `trace_path`; -999999 if none.
int last_trace_int(const std::string& trace_path, const std::string& field);
// Lines in `text`.
int line_count(const std::string& text);
