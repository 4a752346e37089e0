// SPDX-License-Identifier: GPL-3.0-or-later
// One allocation on a TURN relay, held over the game's own UDP socket. The
// client holds no socket and reads no clock: it is handed the time and the
// relay's datagrams, and leaves in its outbox the datagrams to send to the
// relay.
//
// Relayed play works without wrapping what the game sends: each side holds an
// allocation and sends plain datagrams to the other side's relayed address;
// what arrives for it through its own allocation is unwrapped here (from a
// Data indication, or ChannelData once a channel is bound to that peer).
#pragma once
#include "coordinator/coordinator_packets.h"
#include <cstdint>
#include <string>
#include <vector>

enum TurnPhase { TURN_OFF, TURN_ALLOCATING, TURN_READY, TURN_FAILED };

constexpr int64_t TURN_FIRST_WAIT_MS = 500;   // a request not answered is sent again after this, doubling
constexpr int TURN_TRIES = 5;                 // then the relay counts as out of reach (7.5 s in all)
constexpr uint32_t TURN_LIFETIME = 600;       // seconds asked for the allocation
constexpr int64_t PERMISSION_RENEW_MS = 240000;   // permissions last five minutes
constexpr int64_t CHANNEL_RENEW_MS = 480000;      // channel bindings ten

struct TurnRequest {
    int method;
    uint8_t transaction[12];
    int tries;
    int64_t next_ms;
    bool nonce_retried;
    Endpoint peer;          // CreatePermission, ChannelBind
    uint16_t channel;
    uint32_t lifetime;      // Allocate, Refresh
};

struct TurnPermission {
    uint32_t address;
    int64_t renew_ms;
};

struct TurnChannel {
    Endpoint peer;
    uint16_t number;
    int64_t renew_ms;
    bool bound;
};

struct TurnAllocation {
    int phase = TURN_OFF;
    Endpoint server;
    std::string user, password, realm, nonce;
    std::vector<uint8_t> key;
    Endpoint relayed;                 // the allocation's address on the relay
    Endpoint mapped;                  // this machine's address as the relay sees it
    int64_t refresh_ms = 0;
    std::string failure;              // why it failed, for a one-line message
    std::vector<TurnRequest> pending;
    std::vector<TurnPermission> permissions;
    std::vector<TurnChannel> channels;
    std::vector<std::vector<uint8_t>> outbox;   // for the relay, in order
};

// Starts allocating with credentials from the coordinator.
void turn_start(TurnAllocation& t, Endpoint server, const std::string& user, const std::string& password, int64_t now_ms);
// Lets the relay drop the allocation (a refresh of lifetime 0); the client is off after it.
void turn_stop(TurnAllocation& t, int64_t now_ms);
// Lets datagrams from `address` through the allocation (kept up while the allocation lives).
void turn_permit(TurnAllocation& t, uint32_t address, int64_t now_ms);
// Binds a channel to `peer`, so its datagrams come framed in four bytes rather than thirty-six.
void turn_bind(TurnAllocation& t, Endpoint peer, int64_t now_ms);
// Sends again what was not answered, renews what is about to run out.
void turn_tick(TurnAllocation& t, int64_t now_ms);

enum TurnReceived {
    TURN_NOT_OURS,     // not from the relay, or not a message it sends
    TURN_HANDLED,      // an answer: the allocation's state moved on
    TURN_PEER_DATA,    // a peer's datagram, unwrapped: `peer`, `data`, `size`
};
// A datagram from `from`; a peer's datagram points into `bytes`.
int turn_receive(TurnAllocation& t, Endpoint from, const uint8_t* bytes, size_t size, int64_t now_ms, Endpoint& peer,
                 const uint8_t*& data, size_t& size_out);
