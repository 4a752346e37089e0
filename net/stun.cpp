// SPDX-License-Identifier: GPL-3.0-or-later
// STUN bytes both ways (big-endian, attributes padded to four bytes). The
// reader checks every length against what is left and refuses a message
// whose fingerprint does not match; integrity is checked by the caller, who
// knows the key.
#include "net/stun.h"
#include <cstring>
#include <nettle/hmac.h>
#include <nettle/md5.h>
#include "platform/crc32.h"

namespace {

constexpr uint32_t FINGERPRINT_XOR = 0x5354554e;
constexpr int INTEGRITY_BYTES = 20;

// Reads a big-endian 16-bit value from two bytes; get32 does the same for four bytes, with the
// first byte most significant.
uint16_t get16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }
uint32_t get32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back((uint8_t)(v >> 8));
    out.push_back((uint8_t)v);
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, (uint16_t)(v >> 16));
    put16(out, (uint16_t)v);
}
// Rewrites the header's length field at bytes 2 and 3 with the body size, meaning everything after
// the 20-byte header, so out must already hold at least four bytes.
void set_length(std::vector<uint8_t>& out, size_t body) {
    out[2] = (uint8_t)(body >> 8);
    out[3] = (uint8_t)body;
}

// Spreads the 12 method bits around the two class bits, which sit at bits 4 and 8; for example
// method 1 with class 1 gives 0x0011, and with class 3 gives 0x0111.
int type_of(int method, int klass) {
    return (method & 0x000F) | ((method & 0x0070) << 1) | ((method & 0x0F80) << 2) | ((klass & 1) << 4) | ((klass & 2) << 7);
}

// Reads an IPv4 address whose family byte is 0x01: the port is XORed with the top half of the
// magic cookie and the address with the whole cookie, so the same XOR undoes it.
bool read_xor_address(const uint8_t* v, size_t size, Endpoint& e) {
    // IPv4 only: the game's relay speaks nothing else
    if (size != 8 || v[1] != 0x01) return false;
    e.port = (uint16_t)(get16(v + 2) ^ (STUN_MAGIC >> 16));
    e.address = get32(v + 4) ^ STUN_MAGIC;
    return true;
}

bool read_text(const uint8_t* v, size_t size, std::string& out) {
    // Rejects text longer than STUN_TEXT_BYTES and copies the bytes as they are.
    if (size > STUN_TEXT_BYTES) return false;
    out.assign((const char*)v, size);
    return true;
}

}  // namespace

// Requires a full header, the two top bits of the first byte clear, and the magic cookie at offset
// 4.
bool looks_like_stun(const uint8_t* bytes, size_t size) {
    return size >= STUN_HEADER_BYTES && (bytes[0] & 0xC0) == 0 && get32(bytes + 4) == STUN_MAGIC;
}

bool read_stun(const uint8_t* bytes, size_t size, StunMessage& m) {
    // Resets the message first, so a message that is refused never leaves fields from an earlier
    // parse.
    m = StunMessage{};
    if (!looks_like_stun(bytes, size)) return false;
    int type = get16(bytes);
    size_t length = get16(bytes + 2);
    // The declared length must be a multiple of four and must account for every byte received, so
    // trailing bytes are refused.
    if (length % 4 != 0 || length + STUN_HEADER_BYTES != size) return false;
    // Undoes type_of; for example, type 0x0111 gives method 1 and class 3.
    m.method = (type & 0x000F) | ((type & 0x00E0) >> 1) | ((type & 0x3E00) >> 2);
    m.klass = ((type >> 4) & 1) | ((type >> 7) & 2);
    memcpy(m.transaction, bytes + 8, TRANSACTION_BYTES);
    size_t at = STUN_HEADER_BYTES;
    while (at < size) {
        if (size - at < 4) return false;
        int attribute = get16(bytes + at);
        size_t value_size = get16(bytes + at + 2);
        // Rounds the value size up to a multiple of four, so 5 becomes 8; the check below stays in
        // range because at least four bytes were left.
        size_t padded = (value_size + 3) & ~(size_t)3;
        if (padded > size - at - 4) return false;
        const uint8_t* v = bytes + at + 4;
        if (m.has_fingerprint) return false;   // nothing follows the fingerprint
        // after the integrity only the fingerprint counts
        if (m.integrity_at && attribute != ATTR_FINGERPRINT) {
            at += 4 + padded;
            continue;
        }
        bool ok = true;
        switch (attribute) {
        // A malformed address fails the whole message, and a repeated attribute overwrites the
        // earlier one.
        case ATTR_XOR_MAPPED_ADDRESS: ok = m.has_mapped = read_xor_address(v, value_size, m.mapped); break;
        case ATTR_XOR_RELAYED_ADDRESS: ok = m.has_relayed = read_xor_address(v, value_size, m.relayed); break;
        case ATTR_XOR_PEER_ADDRESS: ok = m.has_peer = read_xor_address(v, value_size, m.peer); break;
        case ATTR_LIFETIME:
            ok = m.has_lifetime = value_size == 4;
            if (ok) m.lifetime = get32(v);
            break;
        case ATTR_ERROR_CODE:
            // Takes the class from the third byte, allowed only from 3 to 6, and the number from
            // the fourth, allowed up to 99; class 4 with number 1 gives 401.
            ok = value_size >= 4 && v[2] >= 3 && v[2] <= 6 && v[3] <= 99;
            if (ok) m.error_code = v[2] * 100 + v[3];
            break;
        case ATTR_REALM: ok = read_text(v, value_size, m.realm); break;
        case ATTR_NONCE: ok = read_text(v, value_size, m.nonce); break;
        case ATTR_USERNAME: ok = read_text(v, value_size, m.username); break;
        case ATTR_CHANNEL_NUMBER:
            // Only the first two value bytes hold the channel, and the other two are not read.
            ok = value_size == 4 && get16(v) >= FIRST_CHANNEL && get16(v) <= LAST_CHANNEL;
            if (ok) m.channel = get16(v);
            break;
        case ATTR_DATA:
            // Points into the caller's buffer, so data is valid only while bytes is.
            m.data = v;
            m.data_size = value_size;
            break;
        case ATTR_MESSAGE_INTEGRITY:
            ok = value_size == INTEGRITY_BYTES;
            // Records the attribute's own offset, which is at least the header size and so never
            // zero; this lets zero mean that no integrity was found.
            m.integrity_at = at;
            break;
        case ATTR_FINGERPRINT: {
            ok = value_size == 4;
            // the CRC covers the message up to the attribute, with the length as sent
            uint32_t crc = crc32_of(bytes, at) ^ FINGERPRINT_XOR;
            // The fingerprint must be exactly the last eight bytes of the message.
            ok = ok && crc == get32(v) && at + 8 == size;
            m.has_fingerprint = true;
            break;
        }
        default:
            // Unknown attributes below 0x8000 are flagged rather than refused, which leaves the
            // decision to the caller; those at 0x8000 or above are skipped.
            if (attribute < 0x8000) m.unknown_required = true;
        }
        if (!ok) return false;
        at += 4 + padded;
    }
    return true;
}

bool stun_integrity_ok(const uint8_t* bytes, size_t size, const StunMessage& m, const uint8_t* key, size_t key_size) {
    // Also returns false when the parse found no integrity, or when its value would run past size.
    if (!m.integrity_at || m.integrity_at + 4 + INTEGRITY_BYTES > size) return false;
    // the HMAC covers the message up to the attribute, with a length that ends after it
    std::vector<uint8_t> covered(bytes, bytes + m.integrity_at);
    // A fingerprint may follow the integrity, so the length is set to end just after the integrity
    // attribute; with the integrity at offset 60, the length becomes 60+24-20=64.
    set_length(covered, m.integrity_at + 4 + INTEGRITY_BYTES - STUN_HEADER_BYTES);
    hmac_sha1_ctx context;
    hmac_sha1_set_key(&context, key_size, key);
    hmac_sha1_update(&context, covered.size(), covered.data());
    uint8_t digest[SHA1_DIGEST_SIZE];
    hmac_sha1_digest(&context, sizeof digest, digest);
    // compared in full, whatever differs first
    uint8_t differ = 0;
    // ORs every byte difference together with no early exit, so all 20 bytes are always compared.
    for (int i = 0; i < INTEGRITY_BYTES; i++) differ |= (uint8_t)(digest[i] ^ bytes[m.integrity_at + 4 + (size_t)i]);
    return differ == 0;
}

// The key is the 16-byte MD5 of user, realm and password joined by colons.
std::vector<uint8_t> stun_long_term_key(const std::string& user, const std::string& realm, const std::string& password) {
    std::string joined = user + ":" + realm + ":" + password;
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, joined.size(), (const uint8_t*)joined.data());
    std::vector<uint8_t> key(MD5_DIGEST_SIZE);
    md5_digest(&context, MD5_DIGEST_SIZE, key.data());
    return key;
}

// Starts a fresh message with a zero length, which each attribute added afterwards updates.
void stun_begin(std::vector<uint8_t>& out, int method, int klass, const uint8_t* transaction) {
    out.clear();
    put16(out, (uint16_t)type_of(method, klass));
    put16(out, 0);
    put32(out, STUN_MAGIC);
    out.insert(out.end(), transaction, transaction + TRANSACTION_BYTES);
}

// Appends the header, the value and zero padding to a four-byte boundary, then updates the length
// so the message stays consistent after every call; a 5-byte value adds 12 bytes.
void stun_add_bytes(std::vector<uint8_t>& out, int type, const uint8_t* value, size_t size) {
    put16(out, (uint16_t)type);
    put16(out, (uint16_t)size);
    out.insert(out.end(), value, value + size);
    while (out.size() % 4) out.push_back(0);
    set_length(out, out.size() - STUN_HEADER_BYTES);
}

void stun_add_text(std::vector<uint8_t>& out, int type, const std::string& text) {
    stun_add_bytes(out, type, (const uint8_t*)text.data(), text.size());
}

void stun_add_u32(std::vector<uint8_t>& out, int type, uint32_t value) {
    uint8_t v[4] = {(uint8_t)(value >> 24), (uint8_t)(value >> 16), (uint8_t)(value >> 8), (uint8_t)value};
    stun_add_bytes(out, type, v, 4);
}

void stun_add_xor_address(std::vector<uint8_t>& out, int type, const Endpoint& e) {
    uint16_t port = (uint16_t)(e.port ^ (STUN_MAGIC >> 16));
    uint32_t address = e.address ^ STUN_MAGIC;
    uint8_t v[8] = {0, 0x01, (uint8_t)(port >> 8), (uint8_t)port, (uint8_t)(address >> 24), (uint8_t)(address >> 16),
                    (uint8_t)(address >> 8), (uint8_t)address};
    stun_add_bytes(out, type, v, 8);
}

// Hashes with a length that already includes the coming 24-byte attribute, matching
// stun_integrity_ok; call this after every other attribute except the fingerprint.
void stun_add_integrity(std::vector<uint8_t>& out, const uint8_t* key, size_t key_size) {
    set_length(out, out.size() + 4 + INTEGRITY_BYTES - STUN_HEADER_BYTES);
    hmac_sha1_ctx context;
    hmac_sha1_set_key(&context, key_size, key);
    hmac_sha1_update(&context, out.size(), out.data());
    uint8_t digest[SHA1_DIGEST_SIZE];
    hmac_sha1_digest(&context, sizeof digest, digest);
    stun_add_bytes(out, ATTR_MESSAGE_INTEGRITY, digest, INTEGRITY_BYTES);
}

void stun_add_fingerprint(std::vector<uint8_t>& out) {
    // Counts the 8-byte fingerprint attribute in the length before the CRC is taken, so this must
    // be the last attribute added.
    set_length(out, out.size() + 8 - STUN_HEADER_BYTES);
    uint32_t crc = crc32_of(out.data(), out.size()) ^ FINGERPRINT_XOR;
    stun_add_u32(out, ATTR_FINGERPRINT, crc);
}

bool read_channel_data(const uint8_t* bytes, size_t size, uint16_t& channel, const uint8_t*& data, size_t& data_size) {
    if (size < 4) return false;
    channel = get16(bytes);
    size_t length = get16(bytes + 2);
    // over UDP a frame may carry its padding, never less than its length
    if (channel < FIRST_CHANNEL || channel > LAST_CHANNEL || length > size - 4) return false;
    data = bytes + 4;
    data_size = length;
    return true;
}

// Writes the frame with no padding, and data points into bytes in read_channel_data the same way.
void write_channel_data(std::vector<uint8_t>& out, uint16_t channel, const uint8_t* data, size_t size) {
    out.clear();
    put16(out, channel);
    put16(out, (uint16_t)size);
    out.insert(out.end(), data, data + size);
}
