// SPDX-License-Identifier: GPL-3.0-or-later
#include "coordinator_support.h"
#include "test_support.h"
#include <chrono>
#include <csignal>
#include <enet/enet.h>
#include <thread>

using Clock = std::chrono::steady_clock;

// Starts the coordinator and redis-server as child processes and knows each is ready when its log
// holds a given line; wait_for_text checks the log every 20 ms until the deadline. stop_service
// sends SIGTERM and falls back to end_program. A CoordinatorClient holds an ENet host and peer:
// client_connect must succeed before anything is sent or received, and client_close frees both.
// Receiving and drop-watching pump enet_host_service in 20 ms slices.
bool wait_for_text(const std::string& path, const std::string& text, double seconds) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
        if (read_file(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// --port 0 is passed first, and the port the coordinator really listens on is read back from its
// ready line.
Service start_coordinator(const std::string& dir, const std::string& name, const std::vector<std::string>& args) {
    Service s;
    s.log = dir + "/" + name + ".log";
    std::vector<std::string> argv = {std::string(VELMORA_BINARY_DIR) + "/coordinator/velmora-coordinator", "--port", "0"};
    argv.insert(argv.end(), args.begin(), args.end());
    s.pid = start_program(argv, dir, {}, s.log);
    const std::string ready = "listening on UDP port ";
    if (!wait_for_text(s.log, ready, 30)) {
        // After a timeout stop_service sets pid to -1. Callers' pid checks then fail, and they
        // print the log.
        stop_service(s);
        return s;
    }
    std::string log = read_file(s.log);
    // atoi reads the digits after the ready text; "listening on UDP port 41234" gives 41234.
    s.port = atoi(log.c_str() + log.find(ready) + ready.size());
    return s;
}

Service start_redis(const std::string& dir, int port) {
    Service s;
    s.log = dir + "/redis-" + std::to_string(port) + ".log";
    s.port = port;
    // `--save ""` and `--appendonly no` keep nothing on disk. `--daemonize no` keeps redis-server
    // as this child, so the pid that is signalled is the server itself.
    s.pid = start_program({"redis-server", "--port", std::to_string(port), "--bind", "127.0.0.1", "--save", "",
                           "--appendonly", "no", "--dir", dir, "--daemonize", "no"},
                          dir, {}, s.log);
    if (!wait_for_text(s.log, "Ready to accept connections", 30)) stop_service(s);
    return s;
}

int stop_service(Service& s) {
    // The pid is set to -1 at the end, so a second call returns -1 without sending another signal.
    if (s.pid <= 0) return -1;
    kill(s.pid, SIGTERM);
    int status = wait_for_exit(s.pid, 10);
    // When SIGTERM has not ended it within 10 s, the status stays -1 and end_program kills it.
    if (status == -1) end_program(s.pid);
    s.pid = -1;
    return status;
}

bool client_connect(CoordinatorClient& c, int port, const char* at) {
    // enet_initialize runs only on the first call in the process, and its result is kept for later
    // calls.
    static bool ready = enet_initialize() == 0;
    if (!ready) return false;
    // One peer and one channel, with no bandwidth limits.
    ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!host) return false;
    ENetAddress address{};
    enet_address_set_host(&address, at);
    address.port = (enet_uint16)port;
    ENetPeer* peer = enet_host_connect(host, &address, 1, 0);
    // Both are stored even when connecting fails, so client_close can still free them.
    c.host = host;
    c.peer = peer;
    ENetEvent e;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    // A null peer returns false at once. Events other than CONNECT are thrown away while waiting.
    while (peer && Clock::now() < deadline)
        if (enet_host_service(host, &e, 50) > 0 && e.type == ENET_EVENT_TYPE_CONNECT) return true;
    return false;
}

void client_send_bytes(CoordinatorClient& c, const std::vector<uint8_t>& bytes) {
    // Sent reliable on channel 0 and flushed, so it leaves at once rather than on the next service
    // call.
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    enet_peer_send((ENetPeer*)c.peer, 0, packet);
    enet_host_flush((ENetHost*)c.host);
}

void client_send(CoordinatorClient& c, const CoordinatorPacket& p) {
    std::vector<uint8_t> bytes;
    write_coordinator_packet(p, bytes);
    client_send_bytes(c, bytes);
}

CoordinatorPacket client_receive(CoordinatorClient& c, double seconds) {
    CoordinatorPacket p;
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    ENetEvent e;
    while (c.host && Clock::now() < deadline) {
        // Connect events and empty slices are skipped; a disconnect ends the wait with an empty
        // packet.
        if (enet_host_service((ENetHost*)c.host, &e, 20) <= 0) continue;
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) break;
        if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        bool ok = read_coordinator_packet(e.packet->data, e.packet->dataLength, p);
        enet_packet_destroy(e.packet);
        // A packet that does not read becomes a default packet, which the header gives as kind 0.
        if (!ok) p = CoordinatorPacket{};
        return p;
    }
    return CoordinatorPacket{};
}

bool client_dropped(CoordinatorClient& c, double seconds) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    ENetEvent e;
    while (c.host && Clock::now() < deadline) {
        if (enet_host_service((ENetHost*)c.host, &e, 20) <= 0) continue;
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) return true;
        // Packets that arrive while waiting for the drop are freed and ignored. Call this after
        // client_receive has taken any answer that is expected.
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
    return false;
}

void client_close(CoordinatorClient& c) {
    // The peer is cut without waiting for the coordinator to acknowledge. Both pointers are then
    // set to null, so a second close does nothing.
    if (c.peer) enet_peer_disconnect_now((ENetPeer*)c.peer, 0);
    if (c.host) enet_host_destroy((ENetHost*)c.host);
    c.host = c.peer = nullptr;
}
