// SPDX-License-Identifier: GPL-3.0-or-later
// velmora-headless: the game without a window, for tests, bots and pictures.
#include "tools/headless/headless.h"
#include "platform/data_paths.h"
#include "shell/command_line.h"
#include <cstdio>

int main(int argc, char** argv) {
    std::string error;
    if (!parse_headless_arguments(argc, argv, error)) {
        if (error == "help" || error == "version") {
            fputs(error == "help" ? headless_usage() : version_text("velmora-headless").c_str(), stdout);
            return 0;
        }
        fprintf(stderr, "velmora-headless: %s\n", error.c_str());
        return 2;
    }
    // without --dir, an installed runner finds its data and the player's folder;
    // it also runs without any data set, as its tests need
    std::string problem;
    if (!headless.dir_given && !enter_file_folders(nullptr, false, problem)) {
        fprintf(stderr, "velmora-headless: %s\n", problem.c_str());
        return 1;
    }
    if (!open_headless_outputs(error)) {
        fprintf(stderr, "velmora-headless: %s\n", error.c_str());
        return 2;
    }
    return run_headless();
}
