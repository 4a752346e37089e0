// SPDX-License-Identifier: GPL-3.0-or-later
#include "hostile_support.h"
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

std::string sh_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
std::string headless_binary() { return std::string(VELMORA_BINARY_DIR) + "/velmora-headless"; }
std::string archive_binary() { return std::string(VELMORA_BINARY_DIR) + "/tools/archive/velmora-archive"; }
std::string as_nobody() { return "setpriv --reuid=65534 --regid=65534 --clear-groups "; }

CommandRun run_command(const std::string& command, int seconds) {
    static int number = 0;
    std::string errors = std::string(VELMORA_BINARY_DIR) + "/test-scratch/hostile" + std::to_string(getpid()) + "_" +
                         std::to_string(number++) + ".err";
    std::string line = "timeout -k 5 " + std::to_string(seconds) + " sh -c " + sh_quote(command) + " </dev/null 2>" +
                       sh_quote(errors);
    int raw = system(line.c_str());
    CommandRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(errors)};
    remove(errors.c_str());
    return run;
}

std::string game_dir(const std::string& name) {
    std::string dir = scratch_dir("hostile_" + name);
    add_data_folder(dir);
    chmod(dir.c_str(), 0777);
    return dir;
}

std::string game_dir_with_data_copy(const std::string& name) {
    std::string dir = scratch_dir("hostile_" + name);
    if (system(("cp -r " + sh_quote(data_dir() + "/data") + " " + sh_quote(dir + "/data")).c_str()) != 0) abort();
    return dir;
}

static void snapshot_into(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& out) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        std::string path = folder + "/" + name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        std::string& entry = out[prefix + name];
        entry = "mode " + std::to_string(info.st_mode) + " owner " + std::to_string(info.st_uid);
        if (S_ISREG(info.st_mode)) entry += " bytes " + read_file(path);
        if (S_ISDIR(info.st_mode)) snapshot_into(path, prefix + name + "/", out);
    }
    closedir(dir);
}

std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    snapshot_into(folder, "", out);
    return out;
}

std::string save_bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values)
        for (int i = 0; i < 4; i++) bytes += (char)(((unsigned)v >> (8 * i)) & 0xff);
    bytes.resize(64, '\0');
    return bytes;
}

int last_trace_int(const std::string& trace_path, const std::string& field) {
    std::ifstream in(trace_path);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    return last.empty() ? -999999 : trace_int(last, field);
}

int line_count(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}
