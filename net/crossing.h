// SPDX-License-Identifier: GPL-3.0-or-later
// Crossing routers: the game's side of the coordinator, of punching and of
// the relay, for one online game. The host lists its game and punches
// towards each guest the coordinator sends; a guest finds the game by its
// code, punches towards the host, and where two seconds bring no answer asks
// for the relay. Relayed play needs an allocation on each side: each sends
// plain ENet datagrams to the other's relayed address, and what comes in
// through its own allocation is unwrapped here and handed to ENet as if it
// came from that relayed address.
//
// No socket and no clock: the caller hands in the time, the coordinator's
// packets and the game socket's datagrams, and sends what is left in the two
// outboxes (packets for the coordinator over ENet, datagrams on the game's
// own socket).
#pragma once
#include "coordinator/coordinator_packets.h"
#include <cstdint>
#include <string>
#include <vector>

// The build's coordinator, used when the player names none; "" for none.
#ifndef VELMORA_DEFAULT_COORDINATOR
#define VELMORA_DEFAULT_COORDINATOR ""
#endif
constexpr char DEFAULT_COORDINATOR[] = VELMORA_DEFAULT_COORDINATOR;
// What --join CODE says, in one line, when no coordinator is named.
constexpr char NO_COORDINATOR_LINE[] =
    "a code finds its game through a coordinator, and none is named: "
    "add --coordinator NAME[:PORT] (the one the host uses), or join by address";

// --coordinator's value: "none", or NAME[:PORT] (port 7850 when none is
// written); false with a reason. `name` is left empty for "none".
bool parse_coordinator(const std::string& text, std::string& name, int& port, std::string& error);

enum Way { WAY_DIRECT, WAY_MAPPED, WAY_PUNCHED, WAY_RELAYED };
const char* way_name(int way);   // "direct", "mapped", "punched", "relayed"

constexpr int64_t RELAY_AFTER_MS = 2000;          // punching this long without an answer: the relay too
constexpr int64_t COORDINATOR_WAIT_MS = 10000;    // for its answer
constexpr int64_t JOIN_WAIT_MS = 20000;           // from the coordinator's answer to a way to the host

struct CrossingSetup {
    std::string game_version;
    std::vector<Endpoint> own;    // this machine's addresses with the game socket's port
    bool relay = true;            // false: --no-relay
    std::string locator;          // a guest's: the game to find
};

struct CrossingDatagram {
    Endpoint to;
    std::vector<uint8_t> bytes;
};

enum CrossingGuestState { CROSSING_WAITING, CROSSING_FOUND, CROSSING_FAILED };

void crossing_start_host(const CrossingSetup& setup, int64_t now_ms);
void crossing_start_guest(const CrossingSetup& setup, int64_t now_ms);
// Gives the relay allocation back (a datagram is left to send) and forgets everything.
void crossing_stop(int64_t now_ms);
bool crossing_active();

// The coordinator's ENet connection came up, or went (or never came).
void crossing_coordinator_connected(int64_t now_ms);
void crossing_coordinator_lost(int64_t now_ms);
void crossing_coordinator_packet(const uint8_t* bytes, size_t size, int64_t now_ms);
// The host's router mapped its port: listed again with it.
void crossing_port_mapped(Endpoint external, int64_t now_ms);
void crossing_tick(int64_t now_ms);

enum CrossingTake {
    CROSSING_NOT_MINE,   // ENet's, or another kind of ours
    CROSSING_TAKEN,      // a punch, or the relay's own answer
    CROSSING_FOR_ENET,   // a peer's datagram through the relay: hand `data` to ENet as from `enet_from`
};
int crossing_datagram(Endpoint from, const uint8_t* bytes, size_t size, int64_t now_ms, Endpoint& enet_from,
                      const uint8_t*& data, size_t& data_size);

// What to send: to the coordinator (over its ENet connection), and on the game's socket.
bool crossing_next_packet(std::vector<uint8_t>& bytes);
bool crossing_next_datagram(CrossingDatagram& datagram);

// The host's code's first group once listed ("" before).
std::string crossing_locator();
// A guest: WAITING, FOUND (the host is at `host_at`, reached `way`), or FAILED (`why`).
int crossing_guest_state(Endpoint& host_at, int& way, std::string& why);
// How the machine ENet knows at `address` is reached; WAY_DIRECT for one
// that came by address. The port the host's router mapped counts as MAPPED.
int crossing_way_of(Endpoint address);
// The last thing worth a line that went wrong on the way (the coordinator
// refused, the relay failed), and clears it; "" when nothing did.
std::string crossing_take_notice();
