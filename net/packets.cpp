// SPDX-License-Identifier: GPL-3.0-or-later
// Packet bytes both ways. The reader never trusts a length: it checks each
// read against what is left, each value against its range, and that nothing
// follows the last field.
#include "net/packets.h"
#include "shell/online_rules.h"
#include <cstring>

// ---- reading

struct ByteReader {
    // The whole buffer; `at` never passes `size`, because it only advances after take has allowed
    // the step.
    const uint8_t* bytes;
    size_t size;
    size_t at;
    // Once false it stays false: every later take fails and every read gives 0, so a packet can be
    // read to its end and checked just once.
    bool ok;
};

static bool take(ByteReader& r, size_t n) {
    // Written as n > size - at rather than at + n > size, so a huge n cannot wrap around; this
    // holds because at <= size.
    if (!r.ok || n > r.size - r.at) r.ok = false;
    return r.ok;
}

static uint64_t read_uint(ByteReader& r, int n) {
    if (!take(r, (size_t)n)) return 0;
    uint64_t v = 0;
    // Little-endian: the bytes 0x34 0x12 read as 0x1234.
    for (int i = 0; i < n; i++) v |= (uint64_t)r.bytes[r.at + i] << (8 * i);
    r.at += (size_t)n;
    return v;
}

// A whole number in [low, high]; anything else spoils the packet.
static int read_ranged(ByteReader& r, int n, long long low, long long high) {
    uint64_t raw = read_uint(r, n);
    // A 4-byte field is taken as signed, so 0xFFFFFFFF becomes -1 and fails any range starting at
    // 0, instead of becoming a large value that would not fit an int.
    long long v = n == 4 ? (long long)(int32_t)(uint32_t)raw : (long long)raw;
    if (v < low || v > high) r.ok = false;
    // A spoiled read gives 0, so the fields after it keep harmless values.
    return r.ok ? (int)v : 0;
}

static int read_frame(ByteReader& r) { return read_ranged(r, 4, 0, MAX_FRAME); }

// A counted string of at most `most` bytes.
static void read_text(ByteReader& r, int most, char* out, bool as_name) {
    // The length byte itself is limited to `most`, so `out` needs most + 1 bytes for the
    // terminator.
    int length = read_ranged(r, 1, 0, most);
    // Emptied first, so a text that fails to read leaves an empty string.
    out[0] = 0;
    if (!take(r, (size_t)length)) return;
    if (as_name) {
        // Names are never refused for their bytes: clean_name turns each unprintable byte into
        // '?'.
        clean_name((const char*)r.bytes + r.at, (size_t)length, out);
    } else {
        for (int i = 0; i < length; i++) {
            char c = (char)r.bytes[r.at + i];
            if (c < 0x20 || c > 0x7e) r.ok = false;   // versions are plain text
            out[i] = c;
        }
        out[length] = 0;
    }
    r.at += (size_t)length;
}

static void read_event(ByteReader& r, NetEvent& e) {
    e.seq = (uint32_t)read_uint(r, 4);
    e.kind = read_ranged(r, 1, EVENT_JOIN, EVENT_DEPARTURE);
    e.frame = read_ranged(r, 4, 1, MAX_FRAME);
    // Slot 0 is excluded: the host's own slot never joins or departs.
    e.slot = read_ranged(r, 1, 1, NET_SLOTS - 1);   // the host's own slot never joins or departs
    read_text(r, NAME_BYTES, e.name, true);
    // The host numbers its events from 1, so a sequence of 0 cannot be a real event.
    if (e.seq == 0) r.ok = false;
}

static void read_block(ByteReader& r, InputBlock& b) {
    b.slot = read_ranged(r, 1, 0, NET_SLOTS - 1);
    b.first = read_ranged(r, 4, 1, MAX_FRAME);
    b.count = read_ranged(r, 1, 1, MAX_BLOCK_FRAMES);
    // Stops as soon as a read fails; a failed count reads as 0, so at most MAX_BLOCK_FRAMES keys
    // are ever stored.
    for (int i = 0; i < b.count && r.ok; i++) {
        b.keys[i] = (uint16_t)read_ranged(r, 2, 0, ALL_GAME_KEYS);
        // Only the host's block carries an event sequence per frame, so a block's layout depends
        // on its slot, just as write_packet writes it.
        b.event_seq[i] = b.slot == HOST_SLOT ? (uint32_t)read_uint(r, 4) : 0;
    }
    // The check that first + count stays within MAX_FRAME is written as a subtraction so it cannot
    // overflow; first = MAX_FRAME with count 1 is refused.
    if (b.first > MAX_FRAME - b.count) r.ok = false;
}

static void read_body(ByteReader& r, Packet& p) {
    switch (p.kind) {
    case PACKET_CHALLENGE:
        for (uint8_t& b : p.nonce) b = (uint8_t)read_uint(r, 1);
        read_text(r, VERSION_BYTES, p.game_version, false);
        break;
    case PACKET_HELLO:
        p.role = read_ranged(r, 1, ROLE_PLAYER, ROLE_WATCHER);
        read_text(r, VERSION_BYTES, p.game_version, false);
        p.data_hash = read_uint(r, 8);
        read_text(r, NAME_BYTES, p.name, true);
        p.answer = read_uint(r, 8);
        break;
    case PACKET_REFUSE:
        p.reason = read_ranged(r, 1, 1, REFUSE_LAST);
        break;
    case PACKET_WELCOME: {
        p.slot = read_ranged(r, 1, 0, 255);
        // 255 is the byte write_packet uses for slot -1, a watcher; any other slot must be a
        // guest's, not the host's.
        if (p.slot == 255) p.slot = -1;                    // a watcher
        else if (p.slot >= NET_SLOTS || p.slot == HOST_SLOT) r.ok = false;
        p.join_frame = read_frame(r);
        p.start_frame = read_frame(r);
        p.event_seq_base = (uint32_t)read_uint(r, 4);
        for (RosterEntry& entry : p.roster) {
            entry.member = read_ranged(r, 1, 0, 1);
            read_text(r, NAME_BYTES, entry.name, true);
        }
        p.event_count = read_ranged(r, 1, 0, MAX_WELCOME_EVENTS);
        for (int i = 0; i < p.event_count && r.ok; i++) {
            read_event(r, p.events[i]);
            // Each event must happen after the frame the state describes.
            if (p.events[i].frame <= p.start_frame) r.ok = false;
        }
        uint32_t size = (uint32_t)read_uint(r, 4);
        // A state must be 1 to MAX_STATE_BYTES bytes and all of them present.
        if (size == 0 || size > MAX_STATE_BYTES || !take(r, size)) {
            r.ok = false;
            break;
        }
        // Points into the caller's bytes without copying them, so that buffer must outlive the
        // Packet.
        p.state = r.bytes + r.at;
        p.state_size = size;
        r.at += size;
        // A player joins on a frame after the frame the state describes; a watcher (slot -1) is
        // exempt.
        if (p.slot >= 0 && p.join_frame <= p.start_frame) r.ok = false;
        break;
    }
    case PACKET_INPUT: {
        p.newest_frame = read_frame(r);
        p.confirmed_frame = read_frame(r);
        for (int& ack : p.acks) ack = read_frame(r);
        p.stamp = (uint32_t)read_uint(r, 4);
        p.echo = (uint32_t)read_uint(r, 4);
        p.echo_hold = read_ranged(r, 2, 0, 65535);
        for (int& trip : p.round_trips) trip = read_ranged(r, 2, 0, 65535);
        if (p.stamp == 0) r.ok = false;
        p.block_count = read_ranged(r, 1, 0, NET_SLOTS);
        for (int i = 0; i < p.block_count && r.ok; i++) {
            read_block(r, p.blocks[i]);
            for (int j = 0; j < i; j++)
                if (p.blocks[j].slot == p.blocks[i].slot) r.ok = false;   // one block a slot
        }
        if (p.confirmed_frame > p.newest_frame) r.ok = false;
        break;
    }
    case PACKET_EVENT:
        read_event(r, p.event);
        break;
    case PACKET_HASH:
        p.frame = read_frame(r);
        p.hash = read_uint(r, 8);
        break;
    case PACKET_DESYNC:
        p.frame = read_frame(r);
        break;
    case PACKET_GOODBYE:
        p.reason = read_ranged(r, 1, 1, GOODBYE_LAST);
        p.frame = read_frame(r);
        break;
    default:
        r.ok = false;
    }
}

bool read_packet(const uint8_t* bytes, size_t size, Packet& packet) {
    // Reset first, so any field this packet kind lacks reads as zero or empty.
    packet = Packet{};
    // For null bytes `ok` starts false, so every read fails and the packet is refused.
    ByteReader r{bytes, size, 0, bytes != nullptr};
    // The kind is checked before the version so an unknown kind is refused outright.
    packet.kind = read_ranged(r, 1, PACKET_CHALLENGE, PACKET_GOODBYE);
    packet.version = read_ranged(r, 1, 0, 255);
    if (!r.ok) return false;
    // these two are read whatever the version, to say why versions differ
    bool any_version = packet.kind == PACKET_CHALLENGE || packet.kind == PACKET_REFUSE;
    if (!any_version && packet.version != PROTOCOL_VERSION) return false;
    read_body(r, packet);
    // Nothing may follow the last field: a HASH packet is exactly 1 + 1 + 4 + 8 = 14 bytes, and 15
    // bytes are refused.
    return r.ok && r.at == r.size;
}

// ---- writing

static void put(std::vector<uint8_t>& out, uint64_t v, int n) {
    // Little-endian, and only the low n bytes of v are kept.
    for (int i = 0; i < n; i++) out.push_back((uint8_t)(v >> (8 * i)));
}

static void put_text(std::vector<uint8_t>& out, const char* text, int most) {
    // Stops at `most` even without a terminator, so the count always fits its one byte.
    size_t length = strnlen(text, (size_t)most);
    put(out, length, 1);
    out.insert(out.end(), text, text + length);
}

static void put_event(std::vector<uint8_t>& out, const NetEvent& e) {
    put(out, e.seq, 4);
    put(out, (uint64_t)e.kind, 1);
    put(out, (uint32_t)e.frame, 4);
    put(out, (uint64_t)e.slot, 1);
    put_text(out, e.name, NAME_BYTES);
}

void write_packet(const Packet& p, std::vector<uint8_t>& out) {
    out.clear();
    put(out, (uint64_t)p.kind, 1);
    put(out, PROTOCOL_VERSION, 1);
    switch (p.kind) {
    case PACKET_CHALLENGE:
        out.insert(out.end(), p.nonce, p.nonce + NONCE_BYTES);
        put_text(out, p.game_version, VERSION_BYTES);
        break;
    case PACKET_HELLO:
        put(out, (uint64_t)p.role, 1);
        put_text(out, p.game_version, VERSION_BYTES);
        put(out, p.data_hash, 8);
        put_text(out, p.name, NAME_BYTES);
        put(out, p.answer, 8);
        break;
    case PACKET_REFUSE:
        put(out, (uint64_t)p.reason, 1);
        break;
    case PACKET_WELCOME:
        // A watcher's slot -1 goes out as 255, the byte the reader turns back into -1.
        put(out, p.slot < 0 ? 255 : (uint64_t)p.slot, 1);
        put(out, (uint32_t)p.join_frame, 4);
        put(out, (uint32_t)p.start_frame, 4);
        put(out, p.event_seq_base, 4);
        for (const RosterEntry& entry : p.roster) {
            put(out, (uint64_t)entry.member, 1);
            put_text(out, entry.name, NAME_BYTES);
        }
        put(out, (uint64_t)p.event_count, 1);
        // The count goes out as given, but at most MAX_WELCOME_EVENTS events are written, so the
        // array is never overrun.
        for (int i = 0; i < p.event_count && i < MAX_WELCOME_EVENTS; i++) put_event(out, p.events[i]);
        put(out, p.state_size, 4);
        out.insert(out.end(), p.state, p.state + p.state_size);
        break;
    case PACKET_INPUT:
        put(out, (uint32_t)p.newest_frame, 4);
        put(out, (uint32_t)p.confirmed_frame, 4);
        for (int ack : p.acks) put(out, (uint32_t)ack, 4);
        put(out, p.stamp, 4);
        put(out, p.echo, 4);
        put(out, (uint64_t)p.echo_hold, 2);
        for (int trip : p.round_trips) put(out, (uint64_t)trip, 2);
        // counts are written as given (a test may spoil them); only what the arrays hold is written
        put(out, (uint64_t)p.block_count, 1);
        for (int i = 0; i < p.block_count && i < NET_SLOTS; i++) {
            const InputBlock& b = p.blocks[i];
            put(out, (uint64_t)b.slot, 1);
            put(out, (uint32_t)b.first, 4);
            put(out, (uint64_t)b.count, 1);
            for (int k = 0; k < b.count && k < MAX_BLOCK_FRAMES; k++) {
                put(out, b.keys[k], 2);
                // The extra four bytes per key go only with the host's block, matching read_block.
                if (b.slot == HOST_SLOT) put(out, b.event_seq[k], 4);
            }
        }
        break;
    case PACKET_EVENT:
        put_event(out, p.event);
        break;
    case PACKET_HASH:
        put(out, (uint32_t)p.frame, 4);
        put(out, p.hash, 8);
        break;
    case PACKET_DESYNC:
        put(out, (uint32_t)p.frame, 4);
        break;
    case PACKET_GOODBYE:
        put(out, (uint64_t)p.reason, 1);
        put(out, (uint32_t)p.frame, 4);
        break;
    }
}

void clean_name(const char* text, size_t length, char* name) {
    // `name` must hold NAME_BYTES + 1 bytes: "Ann" followed by 0x01 becomes "Ann?".
    size_t n = length < (size_t)NAME_BYTES ? length : (size_t)NAME_BYTES;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)text[i];
        name[i] = c >= 0x20 && c <= 0x7e ? (char)c : '?';
    }
    name[n] = 0;
}
