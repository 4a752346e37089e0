// SPDX-License-Identifier: GPL-3.0-or-later
// Coordinator packet bytes both ways. The reader checks each read against
// what is left, each value against its range, and that nothing follows the
// last field.
#include "coordinator/coordinator_packets.h"
#include <cstdio>
#include <cstring>

namespace {

struct ByteReader {
    const uint8_t* bytes;
    size_t size;
    size_t at;
    bool ok;
};

bool take(ByteReader& r, size_t n) {
    if (!r.ok || n > r.size - r.at) r.ok = false;
    return r.ok;
}

uint64_t read_uint(ByteReader& r, int n) {
    if (!take(r, (size_t)n)) return 0;
    uint64_t v = 0;
    for (int i = 0; i < n; i++) v |= (uint64_t)r.bytes[r.at + i] << (8 * i);
    r.at += (size_t)n;
    return v;
}

uint64_t read_ranged(ByteReader& r, int n, uint64_t low, uint64_t high) {
    uint64_t v = read_uint(r, n);
    if (v < low || v > high) r.ok = false;
    return r.ok ? v : 0;
}

// A counted string of printable ASCII, at most `most` bytes.
void read_text(ByteReader& r, int most, char* out) {
    int length = (int)read_ranged(r, 1, 0, (uint64_t)most);
    out[0] = 0;
    if (!take(r, (size_t)length)) return;
    for (int i = 0; i < length; i++) {
        char c = (char)r.bytes[r.at + i];
        if (c < 0x20 || c > 0x7e) r.ok = false;
        out[i] = c;
    }
    out[length] = 0;
    r.at += (size_t)length;
}

// Only IPv4 is spoken: the family byte is 4, or the packet is refused.
Endpoint read_endpoint(ByteReader& r) {
    Endpoint e;
    read_ranged(r, 1, 4, 4);
    e.address = (uint32_t)read_uint(r, 4);
    e.port = (uint16_t)read_uint(r, 2);
    if (r.ok && !usable_endpoint(e)) r.ok = false;
    return e;
}

void read_locator(ByteReader& r, char* out) {
    if (!take(r, LOCATOR_SYMBOLS)) return;
    memcpy(out, r.bytes + r.at, LOCATOR_SYMBOLS);
    out[LOCATOR_SYMBOLS] = 0;
    r.at += LOCATOR_SYMBOLS;
    if (!valid_locator(out)) r.ok = false;
}

void read_candidates(ByteReader& r, CoordinatorPacket& p, bool from_coordinator) {
    p.candidate_count = (int)read_ranged(r, 1, 0, MAX_CANDIDATES);
    for (int i = 0; i < p.candidate_count && r.ok; i++) {
        Candidate& c = p.candidates[i];
        c.kind = (int)read_ranged(r, 1, CANDIDATE_LAN, CANDIDATE_LAST);
        // a machine cannot vouch for its own public address: only the coordinator sees it
        if (c.kind == CANDIDATE_PUBLIC && !from_coordinator) r.ok = false;
        c.endpoint = read_endpoint(r);
        c.source = (uint32_t)read_uint(r, 4);
        if (c.kind == CANDIDATE_RELAYED && !usable_endpoint(Endpoint{c.source, 1})) r.ok = false;
        if (c.kind != CANDIDATE_RELAYED && c.source != 0) r.ok = false;
    }
}

void read_body(ByteReader& r, CoordinatorPacket& p) {
    switch (p.kind) {
    case CO_HOST:
        read_text(r, COORDINATOR_VERSION_BYTES, p.game_version);
        read_candidates(r, p, false);
        break;
    case CO_HOSTED:
        read_locator(r, p.locator);
        p.observed = read_endpoint(r);
        break;
    case CO_JOIN:
        read_locator(r, p.locator);
        read_text(r, COORDINATOR_VERSION_BYTES, p.game_version);
        read_candidates(r, p, false);
        break;
    case CO_JOINED:
    case CO_GUEST:
        p.session = (uint32_t)read_ranged(r, 4, 1, UINT32_MAX);
        p.token = read_uint(r, 8);
        if (p.kind == CO_JOINED) p.observed = read_endpoint(r);
        read_candidates(r, p, true);
        break;
    case CO_CANDIDATES:
        p.session = (uint32_t)read_ranged(r, 4, 1, UINT32_MAX);
        // both directions: the coordinator passes on what it was given, unchanged
        read_candidates(r, p, false);
        break;
    case CO_RELAY_ASK:
        break;
    case CO_RELAY:
        p.relay = read_endpoint(r);
        read_text(r, CREDENTIAL_BYTES, p.user);
        read_text(r, CREDENTIAL_BYTES, p.password);
        p.seconds = (uint32_t)read_ranged(r, 4, 1, 7 * 24 * 3600);
        if (!p.user[0] || !p.password[0]) r.ok = false;
        break;
    case CO_REFUSED:
        p.reason = (int)read_ranged(r, 1, 1, CR_LAST);
        break;
    default:
        r.ok = false;
    }
}

void put(std::vector<uint8_t>& out, uint64_t v, int n) {
    for (int i = 0; i < n; i++) out.push_back((uint8_t)(v >> (8 * i)));
}

void put_text(std::vector<uint8_t>& out, const char* text, int most) {
    size_t length = strnlen(text, (size_t)most);
    put(out, length, 1);
    out.insert(out.end(), text, text + length);
}

void put_endpoint(std::vector<uint8_t>& out, const Endpoint& e) {
    put(out, 4, 1);
    put(out, e.address, 4);
    put(out, e.port, 2);
}

void put_candidates(std::vector<uint8_t>& out, const CoordinatorPacket& p) {
    put(out, (uint64_t)p.candidate_count, 1);
    for (int i = 0; i < p.candidate_count && i < MAX_CANDIDATES; i++) {
        put(out, (uint64_t)p.candidates[i].kind, 1);
        put_endpoint(out, p.candidates[i].endpoint);
        put(out, p.candidates[i].source, 4);
    }
}

}  // namespace

bool read_coordinator_packet(const uint8_t* bytes, size_t size, CoordinatorPacket& packet) {
    packet = CoordinatorPacket{};
    ByteReader r{bytes, size, 0, bytes != nullptr};
    packet.kind = (int)read_ranged(r, 1, CO_HOST, CO_LAST);
    packet.version = (int)read_uint(r, 1);
    if (!r.ok) return false;
    // a refusal reads whatever the version: it is how versions say they differ
    if (packet.kind != CO_REFUSED && packet.version != COORDINATOR_PROTOCOL) return false;
    read_body(r, packet);
    return r.ok && r.at == r.size;
}

void write_coordinator_packet(const CoordinatorPacket& p, std::vector<uint8_t>& out) {
    out.clear();
    put(out, (uint64_t)p.kind, 1);
    put(out, COORDINATOR_PROTOCOL, 1);
    switch (p.kind) {
    case CO_HOST:
        put_text(out, p.game_version, COORDINATOR_VERSION_BYTES);
        put_candidates(out, p);
        break;
    case CO_HOSTED:
        out.insert(out.end(), p.locator, p.locator + LOCATOR_SYMBOLS);
        put_endpoint(out, p.observed);
        break;
    case CO_JOIN:
        out.insert(out.end(), p.locator, p.locator + LOCATOR_SYMBOLS);
        put_text(out, p.game_version, COORDINATOR_VERSION_BYTES);
        put_candidates(out, p);
        break;
    case CO_JOINED:
    case CO_GUEST:
        put(out, p.session, 4);
        put(out, p.token, 8);
        if (p.kind == CO_JOINED) put_endpoint(out, p.observed);
        put_candidates(out, p);
        break;
    case CO_CANDIDATES:
        put(out, p.session, 4);
        put_candidates(out, p);
        break;
    case CO_RELAY_ASK:
        break;
    case CO_RELAY:
        put_endpoint(out, p.relay);
        put_text(out, p.user, CREDENTIAL_BYTES);
        put_text(out, p.password, CREDENTIAL_BYTES);
        put(out, p.seconds, 4);
        break;
    case CO_REFUSED:
        put(out, (uint64_t)p.reason, 1);
        break;
    }
}

bool valid_locator(const char* text) {
    for (int i = 0; i < LOCATOR_SYMBOLS; i++)
        if (!text[i] || !strchr(CODE_SYMBOLS, text[i])) return false;
    return text[LOCATOR_SYMBOLS] == 0;
}

bool usable_endpoint(const Endpoint& e) {
    uint32_t first = e.address >> 24;
    return e.port != 0 && first != 0 && first < 224;
}

std::string endpoint_text(const Endpoint& e) {
    char text[32];
    snprintf(text, sizeof text, "%u.%u.%u.%u:%u", e.address >> 24, (e.address >> 16) & 255, (e.address >> 8) & 255,
             e.address & 255, e.port);
    return text;
}

const char* coordinator_refusal_text(int reason) {
    switch (reason) {
    case CR_NO_GAME: return "no game has that code (it may have ended)";
    case CR_OTHER_PROTOCOL: return "the coordinator speaks another version of the game's protocol";
    case CR_OTHER_VERSION: return "the game there runs another version of Velmora";
    case CR_TOO_MANY: return "too many tries from this address: wait a minute";
    case CR_FULL: return "the coordinator is full: try again later";
    case CR_TABLE_DOWN: return "the coordinator cannot reach its table: try again later";
    case CR_NO_RELAY: return "the coordinator offers no relay";
    case CR_NOT_ALLOWED: return "the coordinator does not allow that";
    default: return "the coordinator could not read what this machine sent";
    }
}
