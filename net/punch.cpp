// SPDX-License-Identifier: GPL-3.0-or-later
// Punch datagrams: FF FF 'V' 'M' 'P', version, kind, session, token and the
// sender's relayed address, big-endian, 26 bytes, read whole or not at all.
#include "net/punch.h"
#include <cstring>

namespace {

// looks_like_punch compares exactly these five bytes, and read_punch starts reading the fields
// right after them.
const uint8_t MAGIC[5] = {0xFF, 0xFF, 'V', 'M', 'P'};
constexpr int PUNCH_VERSION = 1;
// Example: a first answer at 1000 ms makes punch_done true from 1500 ms, even with time left
// before until_ms.
constexpr int64_t LINGER_MS = 500;   // punches go on this long after the first answer, for the other side's sake

// Writes the low n bytes of v most significant first and moves the caller's pointer past them; v =
// 0x1234 with n = 2 writes 0x12 then 0x34.
void put(uint8_t*& at, uint64_t v, int n) {
    for (int i = n - 1; i >= 0; i--) *at++ = (uint8_t)(v >> (8 * i));
}
// Reads n bytes big-endian with no bounds check, so read_punch checks for the full 26 bytes first
// (5 magic + 1 + 1 + 4 + 8 + 1 + 4 + 2).
uint64_t get(const uint8_t*& at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; i++) v = v << 8 | *at++;
    return v;
}

bool same(const Endpoint& a, const Endpoint& b) { return a.address == b.address && a.port == b.port; }

// The nearer way wins: the same network, a mapped port, the router's public address, the relay.
int rank_of(int kind) {
    switch (kind) {
    case CANDIDATE_LAN: return 0;
    case CANDIDATE_MAPPED: return 1;
    case CANDIDATE_PUBLIC: return 2;
    default: return 3;
    }
}

// Only adds to the outbox: sending its datagrams is the caller's job.
void queue(Punching& p, int kind, Endpoint to) {
    PunchSend s;
    s.to = to;
    write_punch(PunchDatagram{kind, p.session, p.token, p.own_relayed}, s.bytes);
    p.outbox.push_back(s);
}

}  // namespace

bool looks_like_punch(const uint8_t* bytes, size_t size) {
    return size >= sizeof MAGIC && memcmp(bytes, MAGIC, sizeof MAGIC) == 0;
}

bool read_punch(const uint8_t* bytes, size_t size, PunchDatagram& p) {
    // Cleared first, so a datagram that fails leaves default fields behind.
    p = PunchDatagram{};
    if (size != PUNCH_BYTES || !looks_like_punch(bytes, size)) return false;
    const uint8_t* at = bytes + sizeof MAGIC;
    if (get(at, 1) != PUNCH_VERSION) return false;
    p.kind = (int)get(at, 1);
    p.session = (uint32_t)get(at, 4);
    p.token = get(at, 8);
    int family = (int)get(at, 1);
    p.relayed.address = (uint32_t)get(at, 4);
    p.relayed.port = (uint16_t)get(at, 2);
    // Family 0 must carry an all-zero address and port, and family 4 a usable endpoint; any other
    // family fails the read.
    bool no_relay = family == 0 && p.relayed.address == 0 && p.relayed.port == 0;
    bool relay = family == 4 && usable_endpoint(p.relayed);
    return (p.kind == PUNCH_ASK || p.kind == PUNCH_ANSWER) && p.session != 0 && (no_relay || relay);
}

void write_punch(const PunchDatagram& p, uint8_t out[PUNCH_BYTES]) {
    uint8_t* at = out;
    memcpy(at, MAGIC, sizeof MAGIC);
    at += sizeof MAGIC;
    put(at, PUNCH_VERSION, 1);
    put(at, (uint64_t)p.kind, 1);
    put(at, p.session, 4);
    put(at, p.token, 8);
    // The port is zeroed along with an empty address, so the datagram passes read_punch's no-relay
    // test.
    put(at, p.relayed.address ? 4 : 0, 1);
    put(at, p.relayed.address, 4);
    put(at, p.relayed.address ? p.relayed.port : 0, 2);
}

void punch_start(Punching& p, uint32_t session, uint64_t token, const Candidate* candidates, int count, int64_t now) {
    // The relay address is kept through the reset, so punches for a new session still carry it.
    Endpoint own_relayed = p.own_relayed;
    p = Punching{};
    p.session = session;
    p.token = token;
    p.own_relayed = own_relayed;
    punch_add(p, candidates, count, now);
}

// Candidates already listed (same address and port) or unusable are skipped; the deadline moves to
// now plus PUNCH_TIME_MS, and next_ms = now makes a round go out at once.
void punch_add(Punching& p, const Candidate* candidates, int count, int64_t now) {
    for (int i = 0; i < count; i++) {
        bool known = false;
        for (const Candidate& c : p.candidates) known = known || same(c.endpoint, candidates[i].endpoint);
        if (!known && usable_endpoint(candidates[i].endpoint)) p.candidates.push_back(candidates[i]);
    }
    p.until_ms = now + PUNCH_TIME_MS;
    p.next_ms = now;
    punch_tick(p, now);
}

void punch_tick(Punching& p, int64_t now) {
    if (punch_done(p, now) || now < p.next_ms) return;
    for (const Candidate& c : p.candidates) queue(p, PUNCH_ASK, c.endpoint);
    p.next_ms = now + PUNCH_GAP_MS;
}

bool punch_receive(Punching& p, Endpoint from, const PunchDatagram& d, int64_t now) {
    // A zero session means no punching has started, so nothing is taken.
    if (d.session != p.session || d.token != p.token || p.session == 0) return false;
    // The answer goes to the address the ask came from, which may be none of the candidates.
    if (d.kind == PUNCH_ASK) queue(p, PUNCH_ANSWER, from);
    if (d.relayed.address) p.peer_relayed = d.relayed;
    int kind = CANDIDATE_PUBLIC;   // an address nobody named: the other router's port for this pair
    for (const Candidate& c : p.candidates)
        if (same(c.endpoint, from)) kind = c.kind;
    // The first arrival is always kept, and a later one only from a strictly nearer kind;
    // reached_ms keeps the first arrival, so the linger counts from it.
    if (!p.reached || rank_of(kind) < rank_of(p.reached_kind)) {
        if (!p.reached) p.reached_ms = now;
        p.reached = true;
        p.reached_at = from;
        p.reached_kind = kind;
    }
    return true;
}

bool punch_done(const Punching& p, int64_t now) {
    return now >= p.until_ms || (p.reached && now >= p.reached_ms + LINGER_MS);
}
