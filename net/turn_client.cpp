// SPDX-License-Identifier: GPL-3.0-or-later
// The relay's requests and answers: Allocate (asked once without
// credentials, which the relay answers with its realm and nonce), then
// Refresh, CreatePermission and ChannelBind, each sent again until answered
// and renewed before it runs out. Answers to authenticated requests count
// only with the right integrity, so nobody on the path can move the
// allocation.
#include "net/turn_client.h"
#include "net/stun.h"
#include <algorithm>
#include <cstring>
#include <sys/random.h>

namespace {

// REQUESTED-TRANSPORT keeps the protocol number in its first byte and the other three bytes zero,
// so the UDP protocol number 17 is shifted into the top eight bits of the 32-bit value.
constexpr uint32_t UDP_TRANSPORT = 17u << 24;

// getrandom may fill fewer bytes than asked or fail with a negative count, so it is called again
// for the rest until every byte is set.
void fill_random(uint8_t* bytes, size_t size) {
    size_t got = 0;
    while (got < size) {
        ssize_t n = getrandom(bytes + got, size - got, 0);
        if (n > 0) got += (size_t)n;
    }
}

// Endpoints are equal on address and port alone.
bool same(const Endpoint& a, const Endpoint& b) { return a.address == b.address && a.port == b.port; }

// Clearing pending leaves nothing to resend or match; the outbox keeps whatever is already queued.
void fail(TurnAllocation& t, const std::string& why) {
    t.phase = TURN_FAILED;
    t.failure = why;
    t.pending.clear();
}

// The credentials go in only once a key exists, so the first Allocate goes out bare;
// MESSAGE-INTEGRITY is added after USERNAME, REALM and NONCE, and the fingerprint is always added
// last.
std::vector<uint8_t> request_bytes(const TurnAllocation& t, const TurnRequest& r) {
    std::vector<uint8_t> out;
    stun_begin(out, r.method, STUN_REQUEST, r.transaction);
    switch (r.method) {
    case TURN_ALLOCATE:
        stun_add_u32(out, ATTR_REQUESTED_TRANSPORT, UDP_TRANSPORT);
        stun_add_u32(out, ATTR_LIFETIME, r.lifetime);
        break;
    case TURN_REFRESH:
        stun_add_u32(out, ATTR_LIFETIME, r.lifetime);
        break;
    case TURN_CREATE_PERMISSION:
        stun_add_xor_address(out, ATTR_XOR_PEER_ADDRESS, r.peer);
        break;
    case TURN_CHANNEL_BIND:
        // CHANNEL-NUMBER holds the number in its upper 16 bits and zero below, so channel 0x4000
        // is written as 0x40000000.
        stun_add_u32(out, ATTR_CHANNEL_NUMBER, (uint32_t)r.channel << 16);
        stun_add_xor_address(out, ATTR_XOR_PEER_ADDRESS, r.peer);
        break;
    }
    if (!t.key.empty()) {
        stun_add_text(out, ATTR_USERNAME, t.user);
        stun_add_text(out, ATTR_REALM, t.realm);
        stun_add_text(out, ATTR_NONCE, t.nonce);
        stun_add_integrity(out, t.key.data(), t.key.size());
    }
    stun_add_fingerprint(out);
    return out;
}

// Takes the request by copy and gives it a fresh transaction, so a request sent again with new
// credentials is a new transaction; tries counts this first send.
void send_request(TurnAllocation& t, TurnRequest r, int64_t now) {
    fill_random(r.transaction, sizeof r.transaction);
    r.tries = 1;
    r.next_ms = now + TURN_FIRST_WAIT_MS;
    t.outbox.push_back(request_bytes(t, r));
    t.pending.push_back(r);
}

void ask(TurnAllocation& t, int method, int64_t now, Endpoint peer = {}, uint16_t channel = 0, uint32_t lifetime = 0) {
    TurnRequest r{};
    r.method = method;
    r.peer = peer;
    r.channel = channel;
    r.lifetime = lifetime;
    send_request(t, r, now);
}

bool waiting_for(const TurnAllocation& t, int method) {
    for (const TurnRequest& r : t.pending)
        if (r.method == method) return true;
    return false;
}

// What was asked before the allocation stood goes out once it does.
void renew_due(TurnAllocation& t, int64_t now) {
    if (t.phase != TURN_READY) return;
    // Only one Refresh is in flight at a time, whatever the retries.
    if (now >= t.refresh_ms && !waiting_for(t, TURN_REFRESH)) ask(t, TURN_REFRESH, now, {}, 0, TURN_LIFETIME);
    for (TurnPermission& p : t.permissions)
        if (now >= p.renew_ms) {
            // The next renewal time moves forward before asking, so later ticks do not ask again
            // while this request waits; a new permission has renew_ms 0 and is asked for at the
            // first chance.
            p.renew_ms = now + PERMISSION_RENEW_MS;
            ask(t, TURN_CREATE_PERMISSION, now, Endpoint{p.address, 1});
        }
    for (TurnChannel& c : t.channels)
        if (now >= c.renew_ms) {
            c.renew_ms = now + CHANNEL_RENEW_MS;
            ask(t, TURN_CHANNEL_BIND, now, c.peer, c.number);
        }
}

// Null for any other code, so the caller names the code itself.
const char* refusal_of(int code) {
    switch (code) {
    case 401: return "the relay refused this machine's credentials (expired, or not the relay's)";
    case 437: return "the relay still holds an allocation for this port: try again in a few minutes";
    case 486: return "the relay holds too many allocations for these credentials";
    case 508: return "the relay is full";
    default: return nullptr;
    }
}

void answered(TurnAllocation& t, const TurnRequest& r, const StunMessage& m, int64_t now) {
    if (m.klass == STUN_SUCCESS) {
        switch (r.method) {
        case TURN_ALLOCATE:
            if (!m.has_relayed || !m.has_mapped || !usable_endpoint(m.relayed))
                return fail(t, "the relay's answer named no address to play through");
            t.relayed = m.relayed;
            t.mapped = m.mapped;
            t.phase = TURN_READY;
            // Refreshed at half the lifetime: a LIFETIME of 600 s sets refresh_ms to now + 300000.
            t.refresh_ms = now + (int64_t)(m.has_lifetime ? m.lifetime : TURN_LIFETIME) * 1000 / 2;
            // Permissions and channels asked for before the allocation stood go out now.
            return renew_due(t, now);
        case TURN_REFRESH:
            // A zero lifetime is the releasing Refresh turn_stop sends: nothing is scheduled after
            // it.
            if (r.lifetime == 0) return;
            t.refresh_ms = now + (int64_t)(m.has_lifetime ? m.lifetime : TURN_LIFETIME) * 1000 / 2;
            return;
        case TURN_CHANNEL_BIND:
            for (TurnChannel& c : t.channels)
                if (c.number == r.channel) c.bound = true;
            return;
        }
        return;
    }
    // an error answer
    if ((m.error_code == 401 && t.key.empty() && r.method == TURN_ALLOCATE) || (m.error_code == 438 && !r.nonce_retried)) {
        // The retry needs both REALM and NONCE from the error answer.
        if (m.realm.empty() || m.nonce.empty()) return fail(t, "the relay asked for credentials in a way this game cannot answer");
        // The key is derived again only the first time or when the realm changes; a new nonce
        // alone keeps it.
        if (t.key.empty() || m.realm != t.realm) t.key = stun_long_term_key(t.user, m.realm, t.password);
        t.realm = m.realm;
        t.nonce = m.nonce;
        TurnRequest again = r;
        // Only a 438 marks the retry, so each request gets one stale-nonce retry, and a 401 is
        // retried only for the bare first Allocate.
        again.nonce_retried = m.error_code == 438;
        return send_request(t, again, now);
    }
    if (r.method == TURN_ALLOCATE || r.method == TURN_REFRESH) {
        const char* why = refusal_of(m.error_code);
        return fail(t, why ? why : "the relay refused to hold an allocation (error " + std::to_string(m.error_code) + ")");
    }
    // a peer the relay will not let through: that peer is not reached this way
    if (r.method == TURN_CREATE_PERMISSION)
        t.permissions.erase(std::remove_if(t.permissions.begin(), t.permissions.end(),
                                           [&](const TurnPermission& p) { return p.address == r.peer.address; }),
                            t.permissions.end());
    // A refused ChannelBind removes its channel, so that peer's ChannelData no longer maps to it.
    if (r.method == TURN_CHANNEL_BIND)
        t.channels.erase(std::remove_if(t.channels.begin(), t.channels.end(),
                                        [&](const TurnChannel& c) { return c.number == r.channel; }),
                         t.channels.end());
}

}  // namespace

// Everything earlier is wiped; the first Allocate carries no credentials and waits for the relay's
// 401.
void turn_start(TurnAllocation& t, Endpoint server, const std::string& user, const std::string& password, int64_t now) {
    t = TurnAllocation{};
    t.server = server;
    t.user = user;
    t.password = password;
    t.phase = TURN_ALLOCATING;
    ask(t, TURN_ALLOCATE, now, {}, 0, TURN_LIFETIME);
}

// A standing allocation is released with a zero-lifetime Refresh signed with the current key; the
// outbox survives the reset so the caller can still send it, and the server is kept so it knows
// where.
void turn_stop(TurnAllocation& t, int64_t now) {
    if (t.phase == TURN_READY) {
        t.pending.clear();
        ask(t, TURN_REFRESH, now, {}, 0, 0);
    }
    std::vector<std::vector<uint8_t>> last = std::move(t.outbox);
    Endpoint server = t.server;
    t = TurnAllocation{};
    t.server = server;
    t.outbox = std::move(last);
}

void turn_permit(TurnAllocation& t, uint32_t address, int64_t now) {
    for (const TurnPermission& p : t.permissions)
        if (p.address == address) return;
    // renew_ms 0 makes renew_due ask at once when the allocation stands, or when it comes to
    // stand.
    t.permissions.push_back(TurnPermission{address, 0});
    renew_due(t, now);
}

void turn_bind(TurnAllocation& t, Endpoint peer, int64_t now) {
    for (const TurnChannel& c : t.channels)
        if (same(c.peer, peer)) return;
    // Channels are numbered by position from 0x4000, so at most 0x1000 fit: with 0xFFF channels
    // the next one still gets 0x4FFF, and after that none is added.
    if (t.channels.size() > (size_t)(LAST_CHANNEL - FIRST_CHANNEL)) return;
    t.channels.push_back(TurnChannel{peer, (uint16_t)(FIRST_CHANNEL + t.channels.size()), 0, false});
    renew_due(t, now);
}

void turn_tick(TurnAllocation& t, int64_t now) {
    if (t.phase != TURN_ALLOCATING && t.phase != TURN_READY) return;
    for (size_t i = 0; i < t.pending.size(); i++) {
        TurnRequest& r = t.pending[i];
        if (now < r.next_ms) continue;
        if (r.tries >= TURN_TRIES) {
            // Without an allocation or its renewal nothing else can work, so unanswered ones end
            // everything.
            if (r.method == TURN_ALLOCATE || r.method == TURN_REFRESH) return fail(t, "the relay did not answer");
            // The decrement keeps the loop from skipping the request moved into this place.
            t.pending.erase(t.pending.begin() + (long)i--);   // renewed at its next turn
            continue;
        }
        // the same transaction again, so a late answer to the first still counts
        t.outbox.push_back(request_bytes(t, r));
        // Each wait doubles: the second send waits twice the first wait, the third four times.
        r.next_ms = now + (TURN_FIRST_WAIT_MS << r.tries);
        r.tries++;
    }
    renew_due(t, now);
}

int turn_receive(TurnAllocation& t, Endpoint from, const uint8_t* bytes, size_t size, int64_t now, Endpoint& peer,
                 const uint8_t*& data, size_t& data_size) {
    // Anything from another address, or empty, is left for the caller's other readers.
    if (t.phase == TURN_OFF || !same(from, t.server) || size == 0) return TURN_NOT_OURS;
    uint16_t number;
    // ChannelData starts with the bits 01, STUN with 00.
    if ((bytes[0] & 0xC0) == 0x40) {
        if (!read_channel_data(bytes, size, number, data, data_size)) return TURN_NOT_OURS;
        for (const TurnChannel& c : t.channels)
            if (c.number == number) {
                peer = c.peer;
                return TURN_PEER_DATA;
            }
        return TURN_NOT_OURS;
    }
    StunMessage m;
    if (!read_stun(bytes, size, m)) return TURN_NOT_OURS;
    // The peer's bytes point into `bytes`, valid only while the caller keeps them.
    if (m.method == TURN_DATA && m.klass == STUN_INDICATION) {
        if (!m.has_peer || !m.data) return TURN_NOT_OURS;
        peer = m.peer;
        data = m.data;
        data_size = m.data_size;
        return TURN_PEER_DATA;
    }
    if (m.klass != STUN_SUCCESS && m.klass != STUN_ERROR) return TURN_NOT_OURS;
    for (size_t i = 0; i < t.pending.size(); i++) {
        // Answers are matched by transaction; only success answers are checked for integrity,
        // error answers such as the relay's 401 are taken as they come.
        if (memcmp(t.pending[i].transaction, m.transaction, sizeof m.transaction) != 0) continue;
        // once credentials are in use, only answers signed with them count
        if (!t.key.empty() && m.klass == STUN_SUCCESS && !stun_integrity_ok(bytes, size, m, t.key.data(), t.key.size()))
            return TURN_NOT_OURS;
        // Copied before the erase, since answered may add to pending.
        TurnRequest r = t.pending[i];
        t.pending.erase(t.pending.begin() + (long)i);
        answered(t, r, m, now);
        return TURN_HANDLED;
    }
    return TURN_NOT_OURS;
}
