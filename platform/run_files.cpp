// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/run_files.h"
#include "platform/file_system.h"
#include "platform/safe_file.h"
#include <vector>

struct RunFile {
    RunFileKind kind;
    std::string what;
    std::string given;   // as named, for messages
    std::string path;    // made absolute when added
};

static std::vector<RunFile> run_files;

void clear_run_files() { run_files.clear(); }

void add_run_file(RunFileKind kind, const std::string& what, const std::string& path) {
    run_files.push_back({kind, what, path, absolute_path(path)});
}

void add_kept_files() {
    add_run_file(RUN_KEPT, "config.dat", path_in_small_file_folder("config.dat"));
    add_run_file(RUN_KEPT, "save.dat", path_in_small_file_folder("save.dat"));
    // the player's two switches
    add_run_file(RUN_KEPT, "assists.dat", path_in_small_file_folder("assists.dat"));
    add_run_file(RUN_KEPT, "router.dat", path_in_small_file_folder("router.dat"));
    add_run_file(RUN_KEPT, "the data set", "data.dat");
    add_run_file(RUN_KEPT_FOLDER, "the data set", "data");
}

namespace {

struct Identity {
    std::string path;        // resolved
    bool regular = false;    // an existing regular file: its volume and index below
    bool other = false;      // exists as something else (a device, a FIFO, a folder)
    uint64_t volume = 0;
    uint64_t index = 0;
};

Identity identity_of(const RunFile& file) {
    Identity id;
    id.path = resolved_path(file.path);
    FileFacts facts;
    if (file_facts(file.path, facts) && facts.kind != FILE_MISSING) {
        id.regular = facts.kind == FILE_REGULAR;
        id.other = !id.regular;
        id.volume = facts.volume;
        id.index = facts.index;
    }
    return id;
}

bool inside_folder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool same_file(const Identity& output, const RunFile& other_file, const Identity& other) {
    if (other_file.kind == RUN_KEPT_FOLDER) return inside_folder(output.path, other.path);
    if (other_file.kind == RUN_OUTPUT && other.other) return false;
    if (output.regular && other.regular) return output.volume == other.volume && output.index == other.index;
    return output.path == other.path;
}

std::string named(const RunFile& file) {
    return file.kind == RUN_KEPT || file.kind == RUN_KEPT_FOLDER ? file.what : file.what + " '" + file.given + "'";
}

}  // namespace

bool check_run_files(std::string& error) {
    std::vector<Identity> ids;
    for (const RunFile& file : run_files) ids.push_back(identity_of(file));
    for (size_t i = 0; i < run_files.size(); i++) {
        // /dev/null and the like take any number of writers
        if (run_files[i].kind != RUN_OUTPUT || ids[i].other) continue;
        for (size_t j = 0; j < run_files.size(); j++) {
            // a pair of outputs is told once, in the order they were named
            if (j == i || (run_files[j].kind == RUN_OUTPUT && j < i)) continue;
            if (!same_file(ids[i], run_files[j], ids[j])) continue;
            const char* verb = run_files[j].kind == RUN_OUTPUT ? "is also named by" : "would write over";
            error = named(run_files[i]) + " " + verb + " " + named(run_files[j]) + "; nothing was written";
            return false;
        }
    }
    return true;
}
