// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay_runs.h"
#include <algorithm>
#include <cstdlib>
#include <dirent.h>

std::string le_bytes(const std::vector<int>& values) {
    std::string bytes;
    for (int v : values)
        for (int k = 0; k < 4; k++) bytes += (char)((unsigned)v >> (8 * k));
    return bytes;
}

std::string replay_folder(const std::string& name) {
    std::string dir = scratch_dir(name);
    add_data_folder(dir);
    return dir;
}

std::string copy_folder(const std::string& from, const std::string& name) {
    std::string dir = scratch_dir(name);
    std::string command = "cp -a '" + from + "/.' '" + dir + "/'";
    if (system(command.c_str()) != 0) abort();
    return dir;
}

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != ".." && n != "data") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::string headless_path() { return std::string(VELMORA_BINARY_DIR) + "/velmora-headless"; }
