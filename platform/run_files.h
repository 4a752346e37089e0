// SPDX-License-Identifier: GPL-3.0-or-later
// The files one run names: what it reads (a replay, a key script), what the
// game keeps (config.dat, save.dat, the data set) and what it writes (a
// record, a trace, pictures, sound). Before anything is opened for writing,
// no output may be the same file as any other entry. Every input or output a
// program takes joins this one list by adding itself.
#pragma once
#include <string>

enum RunFileKind {
    RUN_INPUT,          // read by this run
    RUN_KEPT,           // a file the game keeps
    RUN_KEPT_FOLDER,    // a folder all of whose files the game keeps (the unpacked data set)
    RUN_OUTPUT,         // written by this run
};

void clear_run_files();
// `what` names the entry in messages ("--trace", "save.dat"); a relative
// `path` is taken against the current folder at the time of the call.
void add_run_file(RunFileKind kind, const std::string& what, const std::string& path);
// Adds config.dat and save.dat where the game keeps them, and the data set
// (data.dat and data/) of the working folder.
void add_kept_files();
// False with a one-line reason when an output is the same regular file as
// another entry: the same device and inode, the same path once links and
// folders are resolved, or a file inside a kept folder. Outputs that are no
// regular file (/dev/null, a FIFO) are never refused here.
bool check_run_files(std::string& error);
