// SPDX-License-Identifier: GPL-3.0-or-later
#include "loopback_ends.h"
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int BURST = 50;
constexpr int SETTLE_MS = 15;

int open_bound_socket() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int bytes = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, (sockaddr*)&address, sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Reads what `fd` holds; whether anything came.
bool drain(int fd, std::vector<Arrival>& into, bool echo) {
    static char buffer[65536];
    bool any = false;
    for (;;) {
        sockaddr_in from{};
        socklen_t size = sizeof from;
        ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, (sockaddr*)&from, &size);
        if (n < 0) return any;
        any = true;
        into.push_back(Arrival{ntohs(from.sin_port), std::string(buffer, (size_t)n), clock_us()});
        if (echo) sendto(fd, buffer, (size_t)n, 0, (sockaddr*)&from, size);
    }
}

bool pump_once(LoopbackEnds& ends, int wait_ms) {
    std::vector<pollfd> polled = {{ends.server, POLLIN, 0}};
    for (int c : ends.clients) polled.push_back({c, POLLIN, 0});
    if (poll(polled.data(), polled.size(), wait_ms) <= 0) return false;
    bool any = drain(ends.server, ends.at_server, ends.echo);
    for (size_t c = 0; c < ends.clients.size(); c++) any |= drain(ends.clients[c], ends.at_client[c], false);
    return any;
}

}  // namespace

int64_t clock_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int local_port(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(fd, (sockaddr*)&address, &size);
    return ntohs(address.sin_port);
}

bool open_loopback_ends(LoopbackEnds& ends, int client_count) {
    ends.server = open_bound_socket();
    for (int c = 0; c < client_count; c++) ends.clients.push_back(open_bound_socket());
    ends.at_client.resize(client_count);
    if (ends.server < 0) return false;
    for (int c : ends.clients)
        if (c < 0) return false;
    return true;
}

void close_loopback_ends(LoopbackEnds& ends) {
    if (ends.server >= 0) close(ends.server);
    for (int c : ends.clients)
        if (c >= 0) close(c);
    ends.server = -1;
    ends.clients.clear();
}

void send_from_client(LoopbackEnds& ends, int client, int relay_port, const std::string& bytes) {
    sockaddr_in to = loopback(relay_port);
    sendto(ends.clients[client], bytes.data(), bytes.size(), 0, (sockaddr*)&to, sizeof to);
}

bool pump(LoopbackEnds& ends, double seconds, const std::function<bool()>& done) {
    int64_t deadline = clock_us() + (int64_t)(seconds * 1e6);
    while (!done()) {
        int64_t left_ms = (deadline - clock_us()) / 1000;
        if (left_ms <= 0) return false;
        pump_once(ends, (int)std::min<int64_t>(left_ms, 20));
    }
    return true;
}

void pump_until_quiet(LoopbackEnds& ends, int quiet_ms, double seconds) {
    int64_t deadline = clock_us() + (int64_t)(seconds * 1e6);
    while (clock_us() < deadline && pump_once(ends, quiet_ms)) {
    }
}

std::string numbered_datagram(uint32_t number, int client, size_t size) {
    std::string bytes(std::max<size_t>(size, 5), '\0');
    memcpy(&bytes[0], &number, 4);
    bytes[4] = (char)client;
    for (size_t i = 5; i < bytes.size(); i++) bytes[i] = (char)(number * 31 + i * 7);
    return bytes;
}

bool read_numbered(const std::string& bytes, uint32_t& number, int& client) {
    if (bytes.size() < 5) return false;
    memcpy(&number, bytes.data(), 4);
    client = (unsigned char)bytes[4];
    return bytes == numbered_datagram(number, client, bytes.size());
}

void send_numbered_in_bursts(LoopbackEnds& ends, int relay_port, int count) {
    for (int n = 0; n < count; n++) {
        send_from_client(ends, 0, relay_port, numbered_datagram((uint32_t)n, 0));
        if ((n + 1) % BURST == 0) pump_until_quiet(ends, SETTLE_MS);
    }
    pump_until_quiet(ends, SETTLE_MS);
}

int flush_through_relay(LoopbackEnds& ends, int relay_port) {
    // whether a marker numbered `from` or later has come
    auto marker_came = [&](uint32_t from) {
        for (const Arrival& a : ends.at_server) {
            uint32_t number;
            int client;
            if (read_numbered(a.bytes, number, client) && number >= from) return true;
        }
        return false;
    };
    uint32_t sent = 0;
    int64_t deadline = clock_us() + 30000000;
    for (int round = 0; round < 2; round++) {
        // a copy follows its datagram by at most 5 ms, so the second round starts later than that
        if (round == 1) pump(ends, 0.010, [] { return false; });
        uint32_t first = FIRST_MARKER + sent;
        while (!marker_came(first)) {
            if (clock_us() > deadline) return -1;
            send_from_client(ends, 0, relay_port, numbered_datagram(FIRST_MARKER + sent++, 0));
            pump(ends, 0.020, [&] { return marker_came(first); });
        }
    }
    return (int)sent;
}
