// SPDX-License-Identifier: GPL-3.0-or-later
// STUN and TURN messages as the game's relay client needs them: written with
// their integrity and fingerprint, read whole or not at all. Only what a TURN
// client over UDP uses is here: Allocate, Refresh, CreatePermission,
// ChannelBind, Send and Data, and ChannelData framing.
#pragma once
#include "coordinator/coordinator_packets.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t STUN_MAGIC = 0x2112A442;
constexpr int STUN_HEADER_BYTES = 20;
constexpr int TRANSACTION_BYTES = 12;

enum StunMethod {
    STUN_BINDING = 0x001,
    TURN_ALLOCATE = 0x003,
    TURN_REFRESH = 0x004,
    TURN_SEND = 0x006,
    TURN_DATA = 0x007,
    TURN_CREATE_PERMISSION = 0x008,
    TURN_CHANNEL_BIND = 0x009,
};
enum StunClass { STUN_REQUEST = 0, STUN_INDICATION = 1, STUN_SUCCESS = 2, STUN_ERROR = 3 };

enum StunAttribute {
    ATTR_USERNAME = 0x0006,
    ATTR_MESSAGE_INTEGRITY = 0x0008,
    ATTR_ERROR_CODE = 0x0009,
    ATTR_CHANNEL_NUMBER = 0x000C,
    ATTR_LIFETIME = 0x000D,
    ATTR_XOR_PEER_ADDRESS = 0x0012,
    ATTR_DATA = 0x0013,
    ATTR_REALM = 0x0014,
    ATTR_NONCE = 0x0015,
    ATTR_XOR_RELAYED_ADDRESS = 0x0016,
    ATTR_REQUESTED_TRANSPORT = 0x0019,
    ATTR_XOR_MAPPED_ADDRESS = 0x0020,
    ATTR_SOFTWARE = 0x8022,
    ATTR_FINGERPRINT = 0x8028,
};

constexpr int STUN_TEXT_BYTES = 763;   // the longest REALM, NONCE or USERNAME the standard allows

struct StunMessage {
    int method = 0, klass = 0;
    uint8_t transaction[TRANSACTION_BYTES] = {};
    bool has_mapped = false, has_relayed = false, has_peer = false, has_lifetime = false;
    Endpoint mapped, relayed, peer;
    uint32_t lifetime = 0;
    int error_code = 0;                 // 0: no ERROR-CODE
    std::string realm, nonce, username;
    uint16_t channel = 0;
    const uint8_t* data = nullptr;      // DATA: into the bytes read
    size_t data_size = 0;
    size_t integrity_at = 0;            // MESSAGE-INTEGRITY's attribute offset; 0 none
    bool has_fingerprint = false;
    bool unknown_required = false;      // an attribute below 0x8000 this reader does not know
};

// True when the datagram starts like a STUN message (top bits 0, the magic
// cookie): how the game's socket tells the relay's answers from the rest.
bool looks_like_stun(const uint8_t* bytes, size_t size);
// Reads a whole message: header, lengths, every attribute's padding, a
// FINGERPRINT that matches when there is one; false otherwise.
bool read_stun(const uint8_t* bytes, size_t size, StunMessage& m);
// True when its MESSAGE-INTEGRITY is there and is the HMAC-SHA1 of the
// message under `key`.
bool stun_integrity_ok(const uint8_t* bytes, size_t size, const StunMessage& m, const uint8_t* key, size_t key_size);
// The long-term credential's key: MD5(user ":" realm ":" password).
std::vector<uint8_t> stun_long_term_key(const std::string& user, const std::string& realm, const std::string& password);

// Writing: begin, add attributes, then integrity and fingerprint last.
void stun_begin(std::vector<uint8_t>& out, int method, int klass, const uint8_t* transaction);
void stun_add_bytes(std::vector<uint8_t>& out, int type, const uint8_t* value, size_t size);
void stun_add_text(std::vector<uint8_t>& out, int type, const std::string& text);
void stun_add_u32(std::vector<uint8_t>& out, int type, uint32_t value);
void stun_add_xor_address(std::vector<uint8_t>& out, int type, const Endpoint& endpoint);
void stun_add_integrity(std::vector<uint8_t>& out, const uint8_t* key, size_t key_size);
void stun_add_fingerprint(std::vector<uint8_t>& out);

// ChannelData: a four-byte frame (channel 0x4000..0x4FFF, length) around a
// peer's datagram, for a channel bound to that peer.
constexpr uint16_t FIRST_CHANNEL = 0x4000, LAST_CHANNEL = 0x4FFF;
bool read_channel_data(const uint8_t* bytes, size_t size, uint16_t& channel, const uint8_t*& data, size_t& data_size);
void write_channel_data(std::vector<uint8_t>& out, uint16_t channel, const uint8_t* data, size_t size);
