// SPDX-License-Identifier: GPL-3.0-or-later
// The test helpers that run other programs (the runner, the window game, an X
// server): POSIX only, so a system without fork builds the tests without them.
#include "test_support.h"
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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
