// SPDX-License-Identifier: GPL-3.0-or-later
// Hole punching: host and guest send each other small datagrams from the
// game's own UDP port, to every address the coordinator gave for the other
// side, until their routers let one through. A punch carries the session and
// its token, so a datagram that did not come from the other side of this
// session is passed over; a punch that arrives is answered, and where it came
// from is an address that reaches the other side.
//
// The state holds no socket and reads no clock: it leaves what to send in its
// outbox and is handed what arrives.
#pragma once
#include "coordinator/coordinator_packets.h"
#include <cstdint>
#include <vector>

constexpr int PUNCH_BYTES = 26;
constexpr int64_t PUNCH_GAP_MS = 100;       // between rounds of punches
constexpr int64_t PUNCH_TIME_MS = 5000;     // rounds stop after this without an answer

// True when the datagram starts as a punch does: the four bytes that start
// every datagram of the game's own that is not ENet's (FF FF 'V' 'M'), then
// 'P'. How the game's socket tells punches from ENet and the rest.
bool looks_like_punch(const uint8_t* bytes, size_t size);

enum PunchKind { PUNCH_ASK = 1, PUNCH_ANSWER = 2 };

struct PunchDatagram {
    int kind = 0;
    uint32_t session = 0;
    uint64_t token = 0;
    Endpoint relayed;     // the sender's address on the relay, when it plays through one (else 0)
};
bool read_punch(const uint8_t* bytes, size_t size, PunchDatagram& p);
void write_punch(const PunchDatagram& p, uint8_t out[PUNCH_BYTES]);

struct PunchSend {
    Endpoint to;
    uint8_t bytes[PUNCH_BYTES];
};

struct Punching {
    uint32_t session = 0;
    uint64_t token = 0;
    Endpoint own_relayed;                 // put into this side's punches once it has one
    std::vector<Candidate> candidates;    // the other side's
    int64_t until_ms = 0, next_ms = 0;
    bool reached = false;
    int64_t reached_ms = 0;
    Endpoint reached_at;                  // where the other side answered from
    int reached_kind = 0;                 // the candidate kind of that address (PUBLIC for one no candidate named)
    Endpoint peer_relayed;                // the other side's address on the relay, as its punch said
    std::vector<PunchSend> outbox;
};

// Starts punching towards `candidates` (the other side's), at once and then every PUNCH_GAP_MS.
void punch_start(Punching& p, uint32_t session, uint64_t token, const Candidate* candidates, int count, int64_t now_ms);
// More candidates for the other side (a relay's): punched from now on, and for PUNCH_TIME_MS more.
void punch_add(Punching& p, const Candidate* candidates, int count, int64_t now_ms);
void punch_tick(Punching& p, int64_t now_ms);
// A punch from `from`: true when it belongs to this session (answered when it asked).
bool punch_receive(Punching& p, Endpoint from, const PunchDatagram& d, int64_t now_ms);
// Punching is over: reached, or out of time.
bool punch_done(const Punching& p, int64_t now_ms);
