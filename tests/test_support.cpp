// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support.h"
#include "platform/png_decode.h"
#include <gtest/gtest.h>
#include <map>
#include <csignal>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

std::string scratch_dir(const std::string& name) {
    std::string dir = std::string(VELMORA_BINARY_DIR) + "/test-scratch/" + name;
    std::string command = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    if (system(command.c_str()) != 0) abort();
    return dir;
}

std::string data_dir() { return VELMORA_BINARY_DIR; }

void add_data_folder(const std::string& dir) {
    std::string command = "ln -sfn '" + data_dir() + "/data' '" + dir + "/data'";
    if (system(command.c_str()) != 0) abort();
}

void add_data_archive(const std::string& dir) {
    std::string command = "cp '" + data_dir() + "/data.dat' '" + dir + "/data.dat'";
    if (system(command.c_str()) != 0) abort();
}

Shot read_shot(const std::string& path) {
    std::string bytes = read_file(path);
    Shot pixels;
    int w = 0, h = 0;
    if (!decode_png((const uint8_t*)bytes.data(), bytes.size(), pixels, w, h) || w != 640 || h != 480) {
        ADD_FAILURE() << "cannot read the shot " << path;
        pixels.assign(640 * 480, 0);
    }
    for (uint32_t& p : pixels) p &= 0xffffff;
    return pixels;
}

const DataPicture& data_picture(const std::string& stem) {
    static std::map<std::string, DataPicture> loaded;
    DataPicture& p = loaded[stem];
    if (p.argb.empty()) {
        std::string bytes = read_file(data_dir() + "/data/img/" + stem + ".png");
        if (!decode_png((const uint8_t*)bytes.data(), bytes.size(), p.argb, p.width, p.height)) {
            ADD_FAILURE() << "the picture " << stem << " of the data set is missing";
            p.argb.assign(1, 0);
            p.width = p.height = 1;
        }
    }
    return p;
}

int intact_pixels(const Shot& screen, const DataPicture& picture, int px, int py, int w, int h, int x, int y) {
    int opaque = 0;
    for (int gy = 0; gy < h; gy++)
        for (int gx = 0; gx < w; gx++) {
            if (px + gx >= picture.width || py + gy >= picture.height) return -1;
            uint32_t g = picture.argb[(size_t)(py + gy) * picture.width + px + gx];
            if (g >> 24 != 0xff) continue;
            int sx = x + gx, sy = y + gy;
            if (sx < 0 || sx >= 640 || sy < 0 || sy >= 480 || screen[(size_t)sy * 640 + sx] != (g & 0xffffff)) return -1;
            opaque++;
        }
    return opaque;
}

std::string read_number(const Shot& screen, int units_x, int y) {
    const DataPicture& digits = data_picture("num");
    std::string number;
    for (int x = units_x; x >= 0; x -= 15) {
        int best = -1, best_pixels = 0;
        for (int d = 0; d < 10; d++) {
            int pixels = intact_pixels(screen, digits, d * 14, 0, 14, 28, x, y);
            if (pixels > best_pixels) best = d, best_pixels = pixels;
        }
        if (best < 0) break;
        number.insert(number.begin(), (char)('0' + best));
    }
    return number;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

RunResult run_headless_game(const std::string& args) {
    static int run_number = 0;
    std::string base = std::string(VELMORA_BINARY_DIR) + "/test-scratch/run" + std::to_string(getpid()) + "_" +
                       std::to_string(run_number++);
    std::string command = "'" + std::string(VELMORA_BINARY_DIR) + "/velmora-headless' " + args + " --trace '" + base +
                          ".trace' 2>'" + base + ".err'" + (args.find('<') == std::string::npos ? " </dev/null" : "");
    system(("mkdir -p '" + std::string(VELMORA_BINARY_DIR) + "/test-scratch'").c_str());
    int raw = system(command.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(base + ".trace");
    for (std::string line; std::getline(in, line);) r.trace.push_back(line);
    r.errors = read_file(base + ".err");
    remove((base + ".trace").c_str());
    remove((base + ".err").c_str());
    return r;
}

static size_t value_start(const std::string& line, const std::string& field, size_t from = 0) {
    std::string key = "\"" + field + "\":";
    size_t at = line.find(key, from);
    return at == std::string::npos ? std::string::npos : at + key.size();
}

int trace_int(const std::string& line, const std::string& field) {
    size_t at = value_start(line, field);
    if (at == std::string::npos) return -999999;
    return atoi(line.c_str() + at);
}

std::vector<int> trace_ints(const std::string& line, const std::string& field) {
    std::vector<int> values;
    size_t at = value_start(line, field);
    if (at == std::string::npos || line[at] != '[') return values;
    const char* p = line.c_str() + at + 1;
    while (*p && *p != ']') {
        char* end;
        values.push_back((int)strtol(p, &end, 10));
        p = end;
        if (*p == ',') p++;
    }
    return values;
}

std::vector<std::string> trace_sounds(const std::string& line) {
    std::vector<std::string> names;
    size_t at = value_start(line, "sounds");
    if (at == std::string::npos) return names;
    size_t end = line.find(']', at);
    for (size_t q = line.find('"', at); q != std::string::npos && q < end; q = line.find('"', q + 1)) {
        size_t close = line.find('"', q + 1);
        names.push_back(line.substr(q + 1, close - q - 1));
        q = close;
    }
    return names;
}

int trace_seat(const std::string& line, int seat, const std::string& field) {
    size_t at = value_start(line, "seats");
    if (at == std::string::npos) return -999999;
    for (int s = 0; s <= seat; s++) at = line.find('{', at + 1);
    size_t end = line.find('}', at);
    size_t v = value_start(line, field, at);
    if (v == std::string::npos || v > end) return -999999;
    return atoi(line.c_str() + v);
}

pid_t start_program(const std::vector<std::string>& argv, const std::string& dir,
                    const std::vector<std::string>& env, const std::string& log, int input) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);   // never outlives the test
    if (input >= 0) dup2(input, 0);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

int wait_for_exit(pid_t pid, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void end_program(pid_t pid) {
    if (wait_for_exit(pid, 0) != -1) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

pid_t start_virtual_display(std::string& display, int& report_pipe, int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 2);
        std::string fd = std::to_string(fds[1]);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    // the number comes in more than one write
    report_pipe = fds[0];
    fcntl(report_pipe, F_SETFD, FD_CLOEXEC);
    std::string number;
    pollfd p{report_pipe, POLLIN, 0};
    char c = 0;
    while (c != '\n' && poll(&p, 1, 20000) == 1 && read(report_pipe, &c, 1) == 1) number += c;
    display = ":" + std::to_string(atoi(number.c_str()));
    return number.empty() ? -1 : pid;
}

unsigned long find_velmora_window(const std::string& display, double seconds, const std::function<bool()>& game_ended) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string command = "DISPLAY=" + display + " timeout 5 xdotool search --onlyvisible --name '^Velmora$'";
    while (std::chrono::steady_clock::now() < deadline) {
        FILE* out = popen(command.c_str(), "r");
        unsigned long id = 0;
        if (out) {
            if (fscanf(out, "%lu", &id) != 1) id = 0;
            pclose(out);
        }
        if (id) return id;
        if (game_ended()) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return 0;
}

int free_udp_port() {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (s >= 0 && bind(s, (sockaddr*)&a, sizeof a) == 0 && getsockname(s, (sockaddr*)&a, &length) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0) close(s);
    return port;
}
