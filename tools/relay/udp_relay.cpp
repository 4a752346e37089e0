// SPDX-License-Identifier: GPL-3.0-or-later
// udp-relay: a bad network on loopback for the online tests. It stands
// between the game's machines, forwards datagrams both ways and delays,
// jitters, drops, duplicates and reorders them from a fixed-seed generator.
//
//   udp-relay --listen PORT --to HOST:PORT [--delay MS] [--jitter MS] [--loss PCT]
//             [--duplicate PCT] [--reorder PCT] [--seed N] [--drop-after-ms MS]
//
// Standard output, one line each, flushed: "ready PORT" once bound, then
// "blackout on" / "blackout off" as SIGUSR1 toggles it and "silent" when the
// --drop-after-ms time has come. On exit (SIGTERM, SIGINT) standard error
// gets "forwarded N dropped N duplicated N reordered N".
#include "tools/relay/relay_options.h"
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <queue>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int MAX_CLIENTS = 64;
constexpr int MAX_IN_FLIGHT = 16384;          // datagrams waiting to go; more are dropped
constexpr int MAX_DATAGRAM = 65536;
constexpr int READS_PER_WAKE = 64;            // per socket, so due datagrams are not kept waiting
constexpr int SOCKET_BUFFER_BYTES = 1 << 20;  // a burst from a test fits while the relay sleeps
constexpr int64_t DUPLICATE_GAP_US[2] = {1000, 5000};  // a copy follows 1..5 ms behind
// a held-back datagram waits this long past its own time for the ones that
// should overtake it, so a quiet flow's last datagram is not kept for ever
constexpr int64_t HOLD_LIMIT_US = 50000;

enum Direction { TO_SERVER, TO_CLIENT };

struct Client {
    sockaddr_in address;
    int upstream;   // connected to the server; its port is this client's address there
};

struct Datagram {
    int64_t due_us;
    uint64_t order;          // sends datagrams due at the same time in the order they were queued
    int client;
    Direction direction;
    int overtakers_left;     // a held-back datagram: how many of its flow still pass it
    int64_t hold_until_us;
    std::vector<uint8_t> bytes;
};

struct Counts {
    long forwarded, dropped, duplicated, reordered;
};

RelayOptions options;
int listen_socket = -1;
sockaddr_storage server_address;
socklen_t server_address_size;
Client clients[MAX_CLIENTS];
int client_count;
bool clients_full_reported;

std::vector<Datagram> slots;
std::vector<int> free_slots;
std::vector<int> held_slots;
uint64_t next_order;
Counts counts;

struct DueLater {
    bool operator()(int a, int b) const {
        if (slots[a].due_us != slots[b].due_us) return slots[a].due_us > slots[b].due_us;
        return slots[a].order > slots[b].order;
    }
};
std::priority_queue<int, std::vector<int>, DueLater> due_queue;

volatile sig_atomic_t stop_requested;
volatile sig_atomic_t blackout_requests;   // each SIGUSR1 adds one; odd means blacked out
int blackout_requests_seen;
bool blackout;
bool silent;
int64_t silent_at_us = -1;

uint64_t random_state;

// splitmix64: small, fast and the same everywhere for a given seed
uint64_t next_random() {
    uint64_t z = (random_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double random_percent() { return (double)(next_random() >> 11) * (100.0 / 9007199254740992.0); }

int64_t random_up_to(int64_t most) { return most <= 0 ? 0 : (int64_t)(next_random() % (uint64_t)(most + 1)); }

int64_t now_us() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

void say(const char* line) {
    fputs(line, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

// ---- sockets

void make_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void widen_buffers(int fd) {
    int bytes = SOCKET_BUFFER_BYTES;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

bool resolve_server(std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string port = std::to_string(options.to_port);
    int status = getaddrinfo(options.to_host.c_str(), port.c_str(), &hints, &found);
    if (status != 0 || !found) {
        error = "cannot resolve " + options.to_host + ": " + gai_strerror(status);
        return false;
    }
    memcpy(&server_address, found->ai_addr, found->ai_addrlen);
    server_address_size = found->ai_addrlen;
    freeaddrinfo(found);
    return true;
}

bool open_listen_socket(std::string& error) {
    listen_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)options.listen_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listen_socket < 0 || bind(listen_socket, (sockaddr*)&address, sizeof address) != 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(options.listen_port) + ": " + strerror(errno);
        return false;
    }
    make_nonblocking(listen_socket);
    widen_buffers(listen_socket);
    return true;
}

int listen_port() {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(listen_socket, (sockaddr*)&address, &size);
    return ntohs(address.sin_port);
}

bool same_address(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// The client's slot; a new client gets an upstream socket of its own. -1 when
// the table is full or the socket cannot be made.
int client_for(const sockaddr_in& address) {
    for (int c = 0; c < client_count; c++)
        if (same_address(clients[c].address, address)) return c;
    int upstream = -1;
    if (client_count < MAX_CLIENTS) {
        upstream = socket(server_address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (upstream < 0 || connect(upstream, (sockaddr*)&server_address, server_address_size) != 0) {
            fprintf(stderr, "udp-relay: no socket to the server for a new client: %s\n", strerror(errno));
            if (upstream >= 0) close(upstream);
            upstream = -1;
        }
    } else if (!clients_full_reported) {
        fprintf(stderr, "udp-relay: more than %d clients; the newest are dropped\n", MAX_CLIENTS);
        clients_full_reported = true;
    }
    if (upstream < 0) return -1;
    make_nonblocking(upstream);
    widen_buffers(upstream);
    clients[client_count] = Client{address, upstream};
    return client_count++;
}

// ---- the queue of datagrams on their way

bool same_flow(const Datagram& a, const Datagram& b) { return a.client == b.client && a.direction == b.direction; }

int take_slot() {
    if (free_slots.empty()) return -1;
    int s = free_slots.back();
    free_slots.pop_back();
    return s;
}

void release_slot(int s) { free_slots.push_back(s); }

// Queues datagram `s` to go at its due time; datagrams held back behind it
// follow it once enough of their flow have passed them.
void schedule(int s) {
    static std::vector<int> ready;
    ready.push_back(s);
    while (!ready.empty()) {
        int r = ready.back();
        ready.pop_back();
        slots[r].order = next_order++;
        slots[r].overtakers_left = 0;
        due_queue.push(r);
        for (size_t h = 0; h < held_slots.size();) {
            Datagram& held = slots[held_slots[h]];
            if (same_flow(held, slots[r]) && --held.overtakers_left == 0) {
                held.due_us = std::max(held.due_us, slots[r].due_us);
                ready.push_back(held_slots[h]);
                held_slots[h] = held_slots.back();
                held_slots.pop_back();
            } else {
                h++;
            }
        }
    }
}

// One datagram in from a client or the server: lost, or queued with its
// delay, maybe a copy, maybe held back. Every datagram draws the same number
// of random values, so the same datagrams in the same order meet the same fate.
void take_in(int client, Direction direction, const uint8_t* bytes, size_t size, int64_t now) {
    if (blackout || silent) {
        counts.dropped++;
        return;
    }
    bool lost = random_percent() < options.loss_pct;
    int64_t jitter = random_up_to(options.jitter_us);
    bool duplicate = random_percent() < options.duplicate_pct;
    int64_t duplicate_gap = DUPLICATE_GAP_US[0] + random_up_to(DUPLICATE_GAP_US[1] - DUPLICATE_GAP_US[0]);
    bool reorder = random_percent() < options.reorder_pct;
    int overtakers = 1 + (int)(next_random() & 1);
    if (lost) {
        counts.dropped++;
        return;
    }
    int s = take_slot();
    if (s < 0) {
        counts.dropped++;
        return;
    }
    Datagram& d = slots[s];
    d.due_us = now + options.delay_us + jitter;
    d.client = client;
    d.direction = direction;
    d.bytes.assign(bytes, bytes + size);
    if (duplicate) {
        int copy = take_slot();
        if (copy >= 0) {
            slots[copy].due_us = d.due_us + duplicate_gap;
            slots[copy].client = client;
            slots[copy].direction = direction;
            slots[copy].bytes = d.bytes;
            counts.duplicated++;
            schedule(copy);
        }
    }
    if (reorder) {
        d.overtakers_left = overtakers;
        d.hold_until_us = d.due_us + HOLD_LIMIT_US;
        held_slots.push_back(s);
        counts.reordered++;
    } else {
        schedule(s);
    }
}

void read_socket(int fd, int client, int64_t now) {
    static uint8_t buffer[MAX_DATAGRAM];
    for (int i = 0; i < READS_PER_WAKE; i++) {
        sockaddr_in from{};
        socklen_t from_size = sizeof from;
        ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, (sockaddr*)&from, &from_size);
        if (n < 0) {
            // a refused earlier send shows up here on a connected socket; the next read goes on
            if (errno == ECONNREFUSED) continue;
            return;
        }
        if (client < 0) {
            int c = client_for(from);
            if (c < 0) {
                counts.dropped++;
                continue;
            }
            take_in(c, TO_SERVER, buffer, (size_t)n, now);
        } else {
            take_in(client, TO_CLIENT, buffer, (size_t)n, now);
        }
    }
}

// Sends what is due; a send the socket cannot take at once is a loss, never a wait.
void send_due(int64_t now) {
    for (size_t h = 0; h < held_slots.size();) {
        int s = held_slots[h];
        if (slots[s].hold_until_us <= now) {
            held_slots[h] = held_slots.back();
            held_slots.pop_back();
            slots[s].due_us = now;
            schedule(s);
            h = 0;   // scheduling may have released others
        } else {
            h++;
        }
    }
    while (!due_queue.empty() && slots[due_queue.top()].due_us <= now) {
        int s = due_queue.top();
        due_queue.pop();
        Datagram& d = slots[s];
        ssize_t sent = -1;
        if (!blackout && !silent) {
            if (d.direction == TO_SERVER)
                sent = send(clients[d.client].upstream, d.bytes.data(), d.bytes.size(), MSG_DONTWAIT);
            else
                sent = sendto(listen_socket, d.bytes.data(), d.bytes.size(), MSG_DONTWAIT,
                              (sockaddr*)&clients[d.client].address, sizeof(sockaddr_in));
        }
        if (sent == (ssize_t)d.bytes.size())
            counts.forwarded++;
        else
            counts.dropped++;
        release_slot(s);
    }
}

// ---- signals and the loop

void on_stop(int) { stop_requested = 1; }
void on_blackout(int) { blackout_requests = blackout_requests + 1; }

// The signals are blocked except while the loop sleeps in ppoll, so none is
// missed between a check and the sleep.
void catch_signals(sigset_t& sleeping_mask) {
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = on_blackout;
    sigaction(SIGUSR1, &action, nullptr);
    sigset_t caught;
    sigemptyset(&caught);
    sigaddset(&caught, SIGTERM);
    sigaddset(&caught, SIGINT);
    sigaddset(&caught, SIGUSR1);
    sigprocmask(SIG_BLOCK, &caught, &sleeping_mask);
    sigdelset(&sleeping_mask, SIGTERM);
    sigdelset(&sleeping_mask, SIGINT);
    sigdelset(&sleeping_mask, SIGUSR1);
}

// A cut machine's datagrams already on their way are lost with it.
void drop_everything_on_the_way() {
    counts.dropped += (long)(due_queue.size() + held_slots.size());
    while (!due_queue.empty()) {
        release_slot(due_queue.top());
        due_queue.pop();
    }
    for (int s : held_slots) release_slot(s);
    held_slots.clear();
}

void follow_signals_and_clock(int64_t now) {
    while (blackout_requests_seen != blackout_requests) {
        blackout_requests_seen++;
        blackout = !blackout;
        if (blackout) drop_everything_on_the_way();
        say(blackout ? "blackout on" : "blackout off");
    }
    if (!silent && silent_at_us >= 0 && now >= silent_at_us) {
        silent = true;
        drop_everything_on_the_way();
        say("silent");
    }
}

// The next moment something is due: a datagram, a held one's limit, the silence.
int64_t next_wake_us() {
    int64_t wake = INT64_MAX;
    if (!due_queue.empty()) wake = slots[due_queue.top()].due_us;
    for (int s : held_slots) wake = std::min(wake, slots[s].hold_until_us);
    if (!silent && silent_at_us >= 0) wake = std::min(wake, silent_at_us);
    return wake;
}

void run_relay(const sigset_t& sleeping_mask) {
    pollfd polled[1 + MAX_CLIENTS];
    while (!stop_requested) {
        int64_t now = now_us();
        follow_signals_and_clock(now);
        send_due(now);
        int64_t wake = next_wake_us();
        timespec timeout{};
        if (wake != INT64_MAX) {
            int64_t wait = std::max<int64_t>(0, wake - now_us());
            timeout.tv_sec = wait / 1000000;
            timeout.tv_nsec = (wait % 1000000) * 1000;
        }
        int count = 0;
        polled[count++] = pollfd{listen_socket, POLLIN, 0};
        for (int c = 0; c < client_count; c++) polled[count++] = pollfd{clients[c].upstream, POLLIN, 0};
        int ready = ppoll(polled, (nfds_t)count, wake == INT64_MAX ? nullptr : &timeout, &sleeping_mask);
        if (ready <= 0) continue;   // a signal or the time: the top of the loop deals with both
        now = now_us();
        follow_signals_and_clock(now);
        if (polled[0].revents) read_socket(listen_socket, -1, now);
        for (int i = 1; i < count; i++)
            if (polled[i].revents) read_socket(polled[i].fd, i - 1, now);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!parse_relay_options(argc, argv, options, error)) {
        fprintf(stderr, "udp-relay: %s\n", error.c_str());
        fputs(RELAY_USAGE, stderr);
        return 2;
    }
    if (options.help) {
        fputs(RELAY_USAGE, stdout);
        return 0;
    }
    sigset_t sleeping_mask;
    catch_signals(sleeping_mask);
    if (!resolve_server(error) || !open_listen_socket(error)) {
        fprintf(stderr, "udp-relay: %s\n", error.c_str());
        return 1;
    }
    random_state = options.seed;
    slots.resize(MAX_IN_FLIGHT);
    for (int s = MAX_IN_FLIGHT - 1; s >= 0; s--) free_slots.push_back(s);
    held_slots.reserve(MAX_IN_FLIGHT);
    std::vector<int> due_storage;
    due_storage.reserve(MAX_IN_FLIGHT);
    due_queue = decltype(due_queue)(DueLater(), std::move(due_storage));
    if (options.drop_after_us >= 0) silent_at_us = now_us() + options.drop_after_us;
    char line[32];
    snprintf(line, sizeof line, "ready %d", listen_port());
    say(line);

    run_relay(sleeping_mask);

    drop_everything_on_the_way();   // it never arrives
    fprintf(stderr, "forwarded %ld dropped %ld duplicated %ld reordered %ld\n", counts.forwarded, counts.dropped,
            counts.duplicated, counts.reordered);
    for (int c = 0; c < client_count; c++) close(clients[c].upstream);
    close(listen_socket);
    return 0;
}
