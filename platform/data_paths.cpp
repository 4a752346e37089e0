// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/data_paths.h"
#include "platform/file_system.h"
#include "platform/safe_file.h"
#include <cstring>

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
    const InstalledFolders& installed = facts.installed;
    if (installed.data_folder.empty()) return plan;
    plan.looked_in += " and " + installed.data_folder;
    if (!facts.holds_data_set(installed.data_folder)) return plan;
    plan.found_data = true;
    plan.data_folder = installed.data_folder;
    plan.player_folder = installed.player_folder;
    plan.player_folder_source = installed.player_folder_source;
    plan.problem = installed.problem;
    return plan;
}

bool folder_holds_data_set(const std::string& folder) {
    FileFacts archive, unpacked;
    if (file_facts(joined(folder, "data.dat"), archive) && archive.kind == FILE_REGULAR) return true;
    return file_facts(joined(folder, "data"), unpacked) && unpacked.kind == FILE_FOLDER;
}

bool enter_file_folders(const char* dir_option, bool need_data, std::string& message) {
    FolderFacts facts;
    facts.dir_option = dir_option;
    facts.start_folder = current_folder();
    if (facts.start_folder.empty()) facts.start_folder = ".";
    facts.installed = installed_folders();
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
    if (plan.player_folder.size() > longest_path()) {
        message = std::string("cannot create the folder for config.dat and save.dat: its path, from ") +
                  plan.player_folder_source + ", is " + std::to_string(plan.player_folder.size()) +
                  " bytes long, over the system's limit of " + std::to_string(longest_path());
        return false;
    }
    if (!plan.player_folder.empty() && !make_folders(plan.player_folder, why)) {
        message = "cannot create the folder for config.dat and save.dat, " + plan.player_folder + " (" + why + ")";
        return false;
    }
    if (plan.data_folder != facts.start_folder && !enter_folder(plan.data_folder, &why)) {
        message = "cannot enter " + plan.data_folder + " (" + why + ")";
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
    FileFacts facts;
    if (!file_facts(dir, facts) || facts.kind != FILE_FOLDER) {
        error = "cannot enter --dir '" + dir + "' (no such folder)";
        return false;
    }
    // a folder the player may not read would only show as "no data set"
    std::string why;
    if (!folder_readable(dir, &why)) {
        error = "cannot read --dir '" + dir + "' (" + why + ")";
        return false;
    }
    return true;
}
