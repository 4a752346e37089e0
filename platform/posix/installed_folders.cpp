// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/installed_folders.h"
#include "platform/file_system.h"
#include <cstdlib>
#include <unistd.h>

static std::string parent_of(const std::string& folder) {
    size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : folder.substr(0, slash);
}

static std::string joined(const std::string& folder, const char* name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

InstalledFolders posix_installed_folders(const std::string& program_folder, const char* xdg_data_home,
                                         const char* home) {
    InstalledFolders installed;
    if (!program_folder.empty()) installed.data_folder = joined(parent_of(program_folder), "share/velmora");
    if (xdg_data_home && xdg_data_home[0] == '/') {
        installed.player_folder = joined(xdg_data_home, "velmora");
        installed.player_folder_source = "XDG_DATA_HOME";
    } else if (home && home[0] == '/') {
        installed.player_folder = joined(home, ".local/share/velmora");
        installed.player_folder_source = "HOME";
    } else {
        installed.problem = "neither XDG_DATA_HOME nor HOME names a folder to keep config.dat and save.dat in";
    }
    return installed;
}

static std::string program_folder() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    path[n] = 0;
    return parent_of(path);
}

InstalledFolders installed_folders() {
    return posix_installed_folders(program_folder(), getenv("XDG_DATA_HOME"), getenv("HOME"));
}

std::string credits_file() {
    std::string folder = program_folder();
    if (folder.empty()) return "";
    // beside a program in its build folder, else where an install puts it
    for (const std::string& path : {joined(folder, "CREDITS"), joined(parent_of(folder), "share/doc/velmora/CREDITS")}) {
        FileFacts facts;
        if (file_facts(path, facts) && facts.kind == FILE_REGULAR) return path;
    }
    return "";
}
