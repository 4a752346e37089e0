// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' side of the coordinator: a running velmora-coordinator (or
// redis-server) as a child process, and ENet clients that speak its packets.
#pragma once
#include "coordinator/coordinator_packets.h"
#include <string>
#include <sys/types.h>
#include <vector>

struct Service {
    pid_t pid = -1;
    std::string log;
    int port = 0;
};

// Starts velmora-coordinator with `args` (plus --port 0) and waits for its
// ready line; pid -1 when it did not come (the log says why).
Service start_coordinator(const std::string& dir, const std::string& name, const std::vector<std::string>& args);
// Starts redis-server on `port` with nothing kept on disk; pid -1 when it did not get ready.
Service start_redis(const std::string& dir, int port);
// Ends it (SIGTERM, then SIGKILL after 10 s); its exit status, or -1 when killed.
int stop_service(Service& s);
// Waits until the file holds `text`; false after `seconds`.
bool wait_for_text(const std::string& path, const std::string& text, double seconds);

struct CoordinatorClient {
    void* host = nullptr;    // ENetHost
    void* peer = nullptr;    // ENetPeer
};
// Connects to `address`:`port`; false when no connection within 10 s.
bool client_connect(CoordinatorClient& c, int port, const char* address = "127.0.0.1");
void client_send(CoordinatorClient& c, const CoordinatorPacket& p);
void client_send_bytes(CoordinatorClient& c, const std::vector<uint8_t>& bytes);
// The next packet from the coordinator; kind 0 when none came within `seconds`
// (or it did not read, or the connection ended).
CoordinatorPacket client_receive(CoordinatorClient& c, double seconds = 10);
// True when the coordinator ended the connection within `seconds`.
bool client_dropped(CoordinatorClient& c, double seconds = 10);
void client_close(CoordinatorClient& c);
