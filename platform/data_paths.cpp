// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/data_paths.h"
#include "platform/safe_file.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

static std::string parent_of(const std::string& folder) {
    size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : folder.substr(0, slash);
}

static std::string joined(const std::string& folder, const char* name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

FolderPlan plan_file_folders(const FolderFacts& facts) {
    FolderPlan plan;
    if (facts.dir_option && facts.dir_option[0]) {
        plan.data_folder = facts.dir_option;
        plan.looked_in = facts.dir_option;
        plan.found_data = facts.holds_data_set(plan.data_folder);
        return plan;
    }
    plan.data_folder = facts.start_folder;
    plan.looked_in = facts.start_folder;
    if (facts.holds_data_set(facts.start_folder)) {
        plan.found_data = true;
        return plan;
    }
    if (facts.program_folder.empty()) return plan;
    // PREFIX/bin/velmora reads PREFIX/share/velmora
    std::string installed = joined(parent_of(facts.program_folder), "share/velmora");
    plan.looked_in += " and " + installed;
    if (!facts.holds_data_set(installed)) return plan;
    plan.found_data = true;
    plan.data_folder = installed;
    // relative values are to be ignored, by the XDG rules
    if (facts.xdg_data_home && facts.xdg_data_home[0] == '/') {
        plan.player_folder = joined(facts.xdg_data_home, "velmora");
        plan.player_folder_source = "XDG_DATA_HOME";
    } else if (facts.home && facts.home[0] == '/') {
        plan.player_folder = joined(facts.home, ".local/share/velmora");
        plan.player_folder_source = "HOME";
    } else
        plan.problem = "neither XDG_DATA_HOME nor HOME names a folder to keep config.dat and save.dat in";
    return plan;
}

bool folder_holds_data_set(const std::string& folder) {
    struct stat info;
    if (stat(joined(folder, "data.dat").c_str(), &info) == 0 && S_ISREG(info.st_mode)) return true;
    return stat(joined(folder, "data").c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates `folder` and the missing folders above it, private to the player
// as the XDG rules ask; false with the reason. One pass along the path, in
// place: a path of many thousands of parts costs no more than its length.
static bool make_folders(const std::string& folder, std::string& why) {
    struct stat info;
    if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    std::string path = folder;
    for (size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/') continue;
        if (path[at - 1] == '/') continue;   // "a//b" names "a/b"
        char kept = path[at];
        path[at] = '\0';
        bool made = mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
        int error = errno;
        // what stands there must be a folder (or a link to one)
        if (made && stat(path.c_str(), &info) != 0) made = false, error = errno;
        else if (made && !S_ISDIR(info.st_mode)) made = false, error = ENOTDIR;
        if (!made) {
            why = error == ENOTDIR ? std::string(path.c_str()) + " is not a folder" : strerror(error);
            return false;
        }
        path[at] = kept;
    }
    return true;
}

static std::string program_folder() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    path[n] = 0;
    return parent_of(path);
}

std::string credits_file() {
    std::string folder = program_folder();
    if (folder.empty()) return "";
    // beside a program in its build folder, else where an install puts it
    for (const std::string& path : {joined(folder, "CREDITS"), joined(parent_of(folder), "share/doc/velmora/CREDITS")}) {
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return path;
    }
    return "";
}

bool enter_file_folders(const char* dir_option, bool need_data, std::string& message) {
    char here[4096];
    FolderFacts facts;
    facts.dir_option = dir_option;
    facts.start_folder = getcwd(here, sizeof here) ? here : ".";
    facts.program_folder = program_folder();
    facts.xdg_data_home = getenv("XDG_DATA_HOME");
    facts.home = getenv("HOME");
    facts.holds_data_set = folder_holds_data_set;
    FolderPlan plan = plan_file_folders(facts);
    if (!plan.found_data && need_data) {
        message = "no data set found (looked for data.dat or data/ in " + plan.looked_in + ")";
        return false;
    }
    if (!plan.problem.empty()) {
        message = plan.problem;
        return false;
    }
    std::string why;
    // a path the system cannot take is refused whole, in a short line
    if (plan.player_folder.size() >= PATH_MAX) {
        message = std::string("cannot create the folder for config.dat and save.dat: its path, from ") +
                  plan.player_folder_source + ", is " + std::to_string(plan.player_folder.size()) +
                  " bytes long, over the system's limit of " + std::to_string(PATH_MAX - 1);
        return false;
    }
    if (!plan.player_folder.empty() && !make_folders(plan.player_folder, why)) {
        message = "cannot create the folder for config.dat and save.dat, " + plan.player_folder + " (" + why + ")";
        return false;
    }
    if (plan.data_folder != facts.start_folder && chdir(plan.data_folder.c_str()) != 0) {
        message = "cannot enter " + plan.data_folder + " (" + strerror(errno) + ")";
        return false;
    }
    set_small_file_folder(plan.player_folder);
    return true;
}

const char* dir_option_of(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i++)
        if (strcmp(argv[i], "--dir") == 0) return argv[i + 1];
    return nullptr;
}

bool check_dir_option(const std::string& dir, std::string& error) {
    struct stat info;
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "cannot enter --dir '" + dir + "' (no such folder)";
        return false;
    }
    // a folder the player may not read would only show as "no data set"
    if (access(dir.c_str(), R_OK | X_OK) != 0) {
        error = "cannot read --dir '" + dir + "' (" + strerror(errno) + ")";
        return false;
    }
    return true;
}
