// SPDX-License-Identifier: GPL-3.0-or-later
// The test's own ends of the relay: an echo server and its clients on
// loopback, all served from the test's thread, with what each end received.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Arrival {
    int from_port;
    std::string bytes;
    int64_t time_us;
};

struct LoopbackEnds {
    int server = -1;
    bool echo = true;   // the server sends each datagram back to whoever sent it
    std::vector<int> clients;
    std::vector<Arrival> at_server;
    std::vector<std::vector<Arrival>> at_client;
};

int64_t clock_us();
int local_port(int fd);

// A server and `client_count` clients bound on 127.0.0.1; false if one cannot be.
bool open_loopback_ends(LoopbackEnds& ends, int client_count);
void close_loopback_ends(LoopbackEnds& ends);

// Client `client` sends `bytes` to the relay.
void send_from_client(LoopbackEnds& ends, int client, int relay_port, const std::string& bytes);

// Receives (and echoes) until `done` holds or `seconds` pass; whether `done` held.
bool pump(LoopbackEnds& ends, double seconds, const std::function<bool()>& done);
// Receives until nothing has come for `quiet_ms`, at most `seconds`.
void pump_until_quiet(LoopbackEnds& ends, int quiet_ms, double seconds = 10);

// Datagrams that carry their number and sender, padded to `size` bytes with
// a pattern the number decides, so a damaged one shows.
std::string numbered_datagram(uint32_t number, int client, size_t size = 16);
bool read_numbered(const std::string& bytes, uint32_t& number, int& client);

// Marks the end of what client 0 sent through a relay that neither delays
// nor holds back: markers go until one comes through, then, a little later,
// until another does, so every datagram before them and every copy of one
// has reached the server. How many markers went; -1 when none came through.
constexpr uint32_t FIRST_MARKER = 0x40000000;
int flush_through_relay(LoopbackEnds& ends, int relay_port);

// Client 0 sends datagrams 0..count-1 to the relay in small bursts, letting
// each settle, so no socket on the way overflows and only the relay loses any.
void send_numbered_in_bursts(LoopbackEnds& ends, int relay_port, int count);
