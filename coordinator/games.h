// SPDX-License-Identifier: GPL-3.0-or-later
// The coordinator's rules: games listed by their hosts, guests sent to them,
// candidates passed between host and guest, relay credentials for those in a
// game, and limits on what one address may ask. No sockets here: the loop
// hands in what each ENet peer sends, and sends what comes out.
//
// The coordinator that holds a game's host decides everything about that
// game; a guest connected to another coordinator (several may share one
// table in Redis) is served through messages between the two.
#pragma once
#include "coordinator/coordinator_packets.h"
#include <cstdint>
#include <string>
#include <vector>

struct CoordinatorSetup {
    uint64_t id = 0;                 // this coordinator among those that share a table
    int max_games = 100000;
    int max_peers = 4095;
    Endpoint relay;                  // address 0: no relay is offered
    std::string relay_secret;
    int credential_life = 86400;     // a relayed game cannot outlast its credential
    bool verbose = false;
};

void games_start(const CoordinatorSetup& setup);
// Takes every listing of this coordinator off the table.
void games_stop();
void games_peer_connected(int peer, Endpoint from);
void games_peer_gone(int peer);
void games_received(int peer, const uint8_t* bytes, size_t size);
// A message from another coordinator (or from this one to itself).
void games_message(const std::string& message);
// About once a second: listings renewed, old counts forgotten.
void games_tick();

// Set by the loop: a packet to a peer; a peer to let go once its last packet has left.
extern void (*games_send)(int peer, const std::vector<uint8_t>& bytes);
extern void (*games_drop)(int peer);
// The clocks (milliseconds that only go forward; seconds since 1970), for tests to replace.
extern int64_t (*games_clock_ms)();
extern int64_t (*games_unix_seconds)();

struct GamesCounts {
    size_t games, sessions, addresses;
};
GamesCounts games_counts();

// Limits on what one address may do in a minute.
constexpr int MISSES_PER_MINUTE = 10;      // codes that name no game
constexpr int JOINS_PER_MINUTE = 60;       // joins in all
constexpr int LISTINGS_PER_MINUTE = 20;    // games listed
constexpr int GAMES_PER_ADDRESS = 16;      // games listed at once
constexpr int GUESTS_PER_MINUTE = 30;      // guests sent to one game
constexpr int RELAY_ASK_GAP_MS = 2000;     // between one machine's credential requests
