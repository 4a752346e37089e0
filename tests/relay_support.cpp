// SPDX-License-Identifier: GPL-3.0-or-later
#include "relay_support.h"
#include "test_support.h"
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

std::string relay_program() { return std::string(VELMORA_BINARY_DIR) + "/tools/relay/udp-relay"; }

std::string loopback_udp_unusable() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::string("no UDP socket: ") + strerror(errno);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // bound is not enough: with loopback down a datagram still cannot go
    std::string why;
    char byte = 'v';
    pollfd p{fd, POLLIN, 0};
    if (bind(fd, (sockaddr*)&address, size) != 0 || getsockname(fd, (sockaddr*)&address, &size) != 0)
        why = std::string("cannot bind UDP on 127.0.0.1: ") + strerror(errno);
    else if (sendto(fd, &byte, 1, 0, (sockaddr*)&address, size) != 1)
        why = std::string("cannot send UDP on 127.0.0.1: ") + strerror(errno);
    else if (poll(&p, 1, 5000) != 1 || recv(fd, &byte, 1, 0) != 1)
        why = "a UDP datagram to 127.0.0.1 did not arrive";
    close(fd);
    return why;
}

RelayRun start_relay(int to_port, const std::vector<std::string>& options) {
    static int run_number = 0;
    RelayRun relay;
    std::string folder = std::string(VELMORA_BINARY_DIR) + "/test-scratch";
    system(("mkdir -p '" + folder + "'").c_str());
    relay.log = folder + "/relay" + std::to_string(getpid()) + "_" + std::to_string(run_number++) + ".log";
    std::vector<std::string> argv = {relay_program(), "--listen", "0",
                                     "--to", "127.0.0.1:" + std::to_string(to_port)};
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return relay;
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);   // never outlives the test
        int errors = open(relay.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fds[1], 1);
        if (errors >= 0) dup2(errors, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    relay.output = fds[0];
    relay.pid = pid;
    std::string line = next_relay_line(relay, 30);
    if (sscanf(line.c_str(), "ready %d", &relay.port) != 1 || relay.port <= 0) {
        stop_relay(relay);
        relay.pid = -1;
    }
    return relay;
}

std::string next_relay_line(RelayRun& relay, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        size_t end = relay.unread.find('\n');
        if (end != std::string::npos) {
            std::string line = relay.unread.substr(0, end);
            relay.unread.erase(0, end + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{relay.output, POLLIN, 0};
        if (relay.output < 0 || left.count() <= 0 || poll(&p, 1, (int)left.count()) != 1) return "";
        char buffer[256];
        ssize_t n = read(relay.output, buffer, sizeof buffer);
        if (n <= 0) return "";
        relay.unread.append(buffer, (size_t)n);
    }
}

std::string toggle_relay_blackout(RelayRun& relay) {
    if (relay.pid <= 0 || kill(relay.pid, SIGUSR1) != 0) return "";
    return next_relay_line(relay, 30);
}

RelayCounts stop_relay(RelayRun& relay, int signal_number) {
    RelayCounts counts;
    if (relay.pid <= 0) return counts;
    kill(relay.pid, signal_number);
    int status = wait_for_exit(relay.pid, 30);
    if (status == -1) end_program(relay.pid);
    relay.pid = -1;
    if (relay.output >= 0) close(relay.output);
    relay.output = -1;
    std::string errors = read_file(relay.log);
    size_t at = errors.rfind("forwarded ");
    counts.reported = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && at != std::string::npos &&
                      sscanf(errors.c_str() + at, "forwarded %ld dropped %ld duplicated %ld reordered %ld",
                             &counts.forwarded, &counts.dropped, &counts.duplicated, &counts.reordered) == 4;
    return counts;
}
