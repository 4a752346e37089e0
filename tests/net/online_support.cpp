// SPDX-License-Identifier: GPL-3.0-or-later
#include "online_support.h"
#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

// Launches and watches velmora-headless runs for the online tests and compares what they traced.
// make_machine gives each run a scratch folder holding only a link to the packed data and fixed
// paths for trace, record and log. start_machine and start_fed_machine put --dir and --trace ahead
// of the caller's arguments. wait_for_log and wait_for_trace poll the files every 50 ms until a
// deadline or the run's exit. wait_machine reaps the run and sets pid to -1, so a second wait
// returns -1; lines_of, shared_fields and same_frames compare traces line by line.
void link_data_archive(const std::string& dir) {
    std::string command = "ln -sfn '" + data_dir() + "/data.dat' '" + dir + "/data.dat'";
    ASSERT_EQ(system(command.c_str()), 0) << command;
}

Machine make_machine(const std::string& test, const std::string& label) {
    Machine m;
    m.label = label;
    // A failed link in link_data_archive records a fatal failure and returns from that helper
    // only, so the Machine is still returned.
    m.dir = scratch_dir(test + "/" + label);
    // as installed: the packed data set alone, no data folder
    link_data_archive(m.dir);
    m.trace = m.dir + "/trace.jsonl";
    m.shown_trace = m.dir + "/shown.jsonl";
    m.record = m.dir + "/online.rec";
    m.log = m.dir + "/log.txt";
    return m;
}

void start_machine(Machine& m, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> argv = {std::string(VELMORA_BINARY_DIR) + "/velmora-headless", "--dir", m.dir,
                                     "--trace", m.trace};
    argv.insert(argv.end(), args.begin(), args.end());
    m.pid = start_program(argv, m.dir, env, m.log);
}

int start_fed_machine(Machine& m, const std::vector<std::string>& args) {
    int ends[2];
    // Close-on-exec keeps both ends out of the started program, so the test's writing end is the
    // only writer left once this function closes the reading end.
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    // Ignored for the whole test process: a write after the run has closed its input fails with
    // EPIPE instead of killing the test.
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> argv = {std::string(VELMORA_BINARY_DIR) + "/velmora-headless", "--dir", m.dir,
                                     "--trace", m.trace};
    argv.insert(argv.end(), args.begin(), args.end());
    m.pid = start_program(argv, m.dir, {}, m.log, ends[0]);
    close(ends[0]);
    return ends[1];
}

int wait_machine(Machine& m, double seconds) {
    if (m.pid <= 0) return -1;
    int raw = wait_for_exit(m.pid, seconds);
    // On timeout the pid is left set, so the caller can wait again.
    if (raw == -1) return -1;
    m.pid = -1;
    // A run killed by a signal maps like a shell's status, e.g. SIGKILL (9) gives 137.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

static bool machine_running(const Machine& m) { return m.pid > 0 && waitpid(m.pid, nullptr, WNOHANG) == 0; }

bool wait_for_log(const Machine& m, const std::string& text, double seconds) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
        if (read_file(m.log).find(text) != std::string::npos) return true;
        // One last read after the exit catches text written just before the run ended.
        if (!machine_running(m)) return read_file(m.log).find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool wait_for_trace(const Machine& m, const std::string& field, int value, double seconds) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    // The trailing comma keeps value 1 from matching "scene":12; only a field followed by another
    // field can match.
    std::string key = "\"" + field + "\":" + std::to_string(value) + ",";
    while (Clock::now() < deadline) {
        if (read_file(m.trace).find(key) != std::string::npos) return true;
        // Unlike wait_for_log, an ended run gives false without reading the trace again.
        if (!machine_running(m)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> lines;
    std::string text = read_file(path);
    size_t start = 0;
    // Text after the last newline is not returned as a line.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string shared_fields(const std::string& line) {
    std::string out = line;
    for (const char* field : {"windowed", "bgm_volume", "se_volume"}) {
        // The leading comma means a field that opens the line is left in; the erase runs from that
        // comma to the next comma, so ,"windowed":1,"x" becomes ,"x".
        std::string key = ",\"" + std::string(field) + "\":";
        size_t at = out.find(key);
        if (at == std::string::npos) continue;
        size_t end = out.find(',', at + key.size());
        out.erase(at, end - at);
    }
    return out;
}

::testing::AssertionResult same_frames(const std::vector<std::string>& full, const std::vector<std::string>& later,
                                       bool to_the_end) {
    if (later.empty()) return ::testing::AssertionFailure() << "the later trace is empty";
    int first = trace_int(later.front(), "frame");
    int offset = -1;
    // With repeated frame numbers the last match wins.
    for (size_t i = 0; i < full.size(); i++)
        if (trace_int(full[i], "frame") == first) offset = (int)i;
    if (offset < 0) return ::testing::AssertionFailure() << "frame " << first << " is not in the full trace";
    // With 100 lines in full and offset 40, later may hold at most 60 lines, and exactly 60 when
    // to_the_end is set.
    if (full.size() - offset < later.size() || (to_the_end && full.size() - offset != later.size()))
        return ::testing::AssertionFailure() << "the traces end apart: " << full.size() - offset << " lines against "
                                             << later.size() << " from frame " << first;
    for (size_t i = 0; i < later.size(); i++)
        if (shared_fields(full[offset + i]) != shared_fields(later[i]))
            return ::testing::AssertionFailure() << "frame " << trace_int(later[i], "frame") << " differs:\n"
                                                 << full[offset + i] << "\n"
                                                 << later[i];
    return ::testing::AssertionSuccess();
}

std::string periodic_keys(const std::vector<std::pair<std::string, int>>& periods, int first, int last) {
    std::string script;
    for (int f = first; f <= last; f++) {
        std::string keys;
        for (const auto& [key, period] : periods)
            if (f % period == 0) keys += " " + key;
        if (!keys.empty()) script += std::to_string(f) + keys + "\n";
    }
    return script;
}

std::string keys_file(const Machine& m, const std::string& script) {
    // Every call overwrites the machine's one keys.txt.
    std::string path = m.dir + "/keys.txt";
    write_file(path, script);
    return path;
}
