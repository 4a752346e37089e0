// SPDX-License-Identifier: GPL-3.0-or-later
// What the game and the coordinator say to each other over ENet: small,
// little-endian packets, each starting with its kind and the protocol's
// version. Like the game's own packets, one is read whole or not at all:
// every field is checked against its range, and a packet that is short, long
// or holds a value out of range (an address of another family, a code symbol
// outside the alphabet) is refused as a whole.
//
// The code a guest types is LLLLLL-PPPPPP-PPPPPP: the first group (the
// locator) finds the game at the coordinator; the other two (the proof, 60
// bits) prove the guest to the host and never reach the coordinator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int COORDINATOR_PORT = 7850;
// Raised whenever a packet's layout changes. The first two bytes of every
// packet and the whole of REFUSED never change, so a coordinator and a game of
// other versions can still say why they cannot talk.
constexpr int COORDINATOR_PROTOCOL = 1;

// The code's 32 symbols: no 0, O, 1 or I, so a code read aloud or off a screen
// is typed right. Five bits a symbol.
constexpr char CODE_SYMBOLS[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr int CODE_GROUP = 6;                    // symbols a group, groups joined by '-'
constexpr int LOCATOR_SYMBOLS = CODE_GROUP;      // 30 bits: a game among the coordinator's
constexpr int PROOF_SYMBOLS = 2 * CODE_GROUP;    // 60 bits: guessed offline from one exchange, never in practice

constexpr int MAX_CANDIDATES = 8;
constexpr int COORDINATOR_VERSION_BYTES = 32;    // the game's version, as the game's packets carry it
constexpr int CREDENTIAL_BYTES = 64;             // relay user names and passwords

enum CoordinatorPacketKind {
    CO_HOST = 1,         // host -> coordinator: list this game {version, candidates}
    CO_HOSTED = 2,       // coordinator -> host: {locator, its public address}
    CO_JOIN = 3,         // guest -> coordinator: {locator, version, candidates}
    CO_JOINED = 4,       // coordinator -> guest: {session, token, its public address, the host's candidates}
    CO_GUEST = 5,        // coordinator -> host: {session, token, the guest's candidates}
    CO_CANDIDATES = 6,   // either way, for a session: more candidates (a relay's), passed to the other side
    CO_RELAY_ASK = 7,    // host or guest -> coordinator: relay credentials, please
    CO_RELAY = 8,        // coordinator -> host or guest: {relay address, user, password, seconds}
    CO_REFUSED = 9,      // coordinator -> host or guest: {reason}
    CO_LAST = CO_REFUSED,
};

enum CoordinatorRefusal {
    CR_NO_GAME = 1,         // no game has that code (it ended, or never was)
    CR_OTHER_PROTOCOL = 2,  // the coordinator speaks another version of these packets
    CR_OTHER_VERSION = 3,   // the host runs another version of the game
    CR_TOO_MANY = 4,        // too many tries from this address: wait a minute
    CR_FULL = 5,            // the coordinator holds all the games it may
    CR_TABLE_DOWN = 6,      // the coordinators' shared table cannot be reached
    CR_NO_RELAY = 7,        // this coordinator offers no relay
    CR_MALFORMED = 8,       // a packet that did not read whole
    CR_NOT_ALLOWED = 9,     // something this machine may not ask (credentials without a game)
    CR_LAST = CR_NOT_ALLOWED,
};

// Ways to reach a machine. PUBLIC is the address the coordinator sees a
// machine at and is only ever written by the coordinator.
enum CandidateKind {
    CANDIDATE_LAN = 1,       // an address of the machine itself
    CANDIDATE_PUBLIC = 2,    // its router's public address, as the coordinator sees it
    CANDIDATE_MAPPED = 3,    // a port its router mapped for it (NAT-PMP, UPnP)
    CANDIDATE_RELAYED = 4,   // its address on the relay; `source` is where the relay sees it from
    CANDIDATE_LAST = CANDIDATE_RELAYED,
};

// An IPv4 endpoint in host byte order.
struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
};

struct Candidate {
    int kind = 0;
    Endpoint endpoint;
    uint32_t source = 0;     // RELAYED: the address the other side lets through the relay
};

struct CoordinatorPacket {
    int kind = 0;
    int version = 0;
    char game_version[COORDINATOR_VERSION_BYTES + 1] = {};   // HOST, JOIN
    char locator[LOCATOR_SYMBOLS + 1] = {};                  // HOSTED, JOIN
    uint32_t session = 0;                                    // JOINED, GUEST, CANDIDATES
    uint64_t token = 0;                                      // JOINED, GUEST: what punches carry
    Endpoint observed;                                       // HOSTED, JOINED: the receiver's public address
    int candidate_count = 0;
    Candidate candidates[MAX_CANDIDATES] = {};
    Endpoint relay;                                          // RELAY
    char user[CREDENTIAL_BYTES + 1] = {};
    char password[CREDENTIAL_BYTES + 1] = {};
    uint32_t seconds = 0;
    int reason = 0;                                          // REFUSED
};

// Reads `size` bytes; false when they are not one whole valid packet of this
// version (REFUSED is read whatever the version).
bool read_coordinator_packet(const uint8_t* bytes, size_t size, CoordinatorPacket& packet);
// The bytes of `packet` (its version always COORDINATOR_PROTOCOL).
void write_coordinator_packet(const CoordinatorPacket& packet, std::vector<uint8_t>& bytes);

// A locator as the coordinator keeps it: LOCATOR_SYMBOLS symbols of the alphabet.
bool valid_locator(const char* text);
// An address a datagram can be sent to: not in 0.0.0.0/8, multicast, the
// reserved block or broadcast, and a port above 0. (Loopback passes: a game
// and a coordinator on one machine meet there.)
bool usable_endpoint(const Endpoint& endpoint);
// "1.2.3.4:5678".
std::string endpoint_text(const Endpoint& endpoint);
// The refusal's words, for a one-line message.
const char* coordinator_refusal_text(int reason);
