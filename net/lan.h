// SPDX-License-Identifier: GPL-3.0-or-later
// Games on the local network. A host answers queries on a fixed discovery
// port, which every host on a machine shares (address reuse), so hosts on any
// game port answer; a player who opens the list sends queries to the
// network's broadcast addresses and lists the answers. An answer tells the
// host player's name, the seats still free, the version and the game's port:
// never the join code.
#pragma once
#include "net/packets.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int LAN_PORT = 7848;                 // the discovery port, beside the game's 7849
constexpr int LAN_PROTOCOL_VERSION = 1;
// A query is as long as an answer, so no answer is ever larger than what asked for it.
constexpr size_t LAN_DATAGRAM_BYTES = 4 + 1 + 1 + 4 + 2 + 1 + NAME_BYTES + VERSION_BYTES;

struct LanAnswer {
    char name[NAME_BYTES + 1];          // the host player's name
    char version[VERSION_BYTES + 1];    // the game's version on the host
    int port;                           // the game's UDP port
    int seats_free;                     // 0 to 3: machines that may still join with a seat
};

// The two datagrams, with a nonce that ties an answer to its query.
void write_lan_query(uint32_t nonce, uint8_t* out);                       // LAN_DATAGRAM_BYTES
bool read_lan_query(const uint8_t* bytes, size_t size, uint32_t& nonce);
void write_lan_answer(uint32_t nonce, const LanAnswer& answer, uint8_t* out);   // LAN_DATAGRAM_BYTES
// False for anything that is not one whole answer with every field in range.
bool read_lan_answer(const uint8_t* bytes, size_t size, uint32_t& nonce, LanAnswer& answer);

// ---- a host: answering

// Opens the discovery port; false (with the reason) when it cannot be had:
// the host plays on, unseen by queries.
bool lan_answers_open(std::string& why);
// Answers the queries that have come (through take_datagram).
void lan_answers_poll();
void lan_answers_close();

// ---- a player: looking for games

struct LanGame {
    LanAnswer answer;
    uint32_t ip;            // where the answer came from, network order
    int64_t heard_ms;
};
// Starts looking: a query now to each address (IPv4, network order) on the
// discovery port and again every two seconds. False with a reason.
bool lan_search_start(const std::vector<uint32_t>& addresses, std::string& error);
// Sends again when due and reads the answers that came; games not heard from
// for a while leave the list.
void lan_search_poll();
void lan_search_stop();
bool lan_searching();
// The games heard, in the order they first answered.
const std::vector<LanGame>& lan_games();
// An answer to the search under way, from `ip` (network order): into the list.
void lan_search_heard(uint32_t nonce, uint32_t ip, const LanAnswer& answer);

// Where the window game sends its queries: the broadcast address of every
// IPv4 network this machine is on (the machine itself when it is on none).
std::vector<uint32_t> lan_broadcast_addresses();
// The addresses queries go to: the window game's networks, or only the
// addresses the off-screen runner was given (none: it sends nothing).
extern bool lan_query_networks;
extern std::vector<uint32_t> lan_query_addresses;
