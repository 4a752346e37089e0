// SPDX-License-Identifier: GPL-3.0-or-later
// ENet behind a handful of calls: the one place that knows it. Peers are
// numbered by the transport; a number stays the peer's until it is gone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "net/packets.h"
#include "coordinator/coordinator_packets.h"

// Four machines, eight watchers, and room for newcomers being let in or
// refused while strangers knock.
constexpr int MAX_PEERS = 64;

// Opens UDP `port` on every address for a host; false with a reason.
bool transport_open_host(int port, std::string& error);
// Opens a client for `address` (a name or dotted address, resolved now) on
// `port`; false with a reason. transport_connect then starts connecting.
bool transport_open_client(const std::string& address, int port, std::string& error);
// With an empty `address` the host is not known yet: transport_set_host
// names it before transport_connect.
void transport_connect();
void transport_close();

// Crossing routers on the game's own socket: connects to the coordinator
// (its events go to net/crossing, never to the game; punches and the relay's
// datagrams are told apart from ENet's in the socket's one intercept);
// false with a reason.
bool transport_open_coordinator(const std::string& name, int port, std::string& error);
void transport_set_host(Endpoint at);
// The coordinator's peer number, -1 none.
int transport_coordinator_peer();

// OVERSIZED: the peer sent (the start of) a packet larger than any the game
// sends this way; it was dropped unread, and the peer is for the game to put out.
enum TransportEventKind {
    TRANSPORT_NONE, TRANSPORT_CONNECTED, TRANSPORT_RECEIVED, TRANSPORT_DISCONNECTED, TRANSPORT_OVERSIZED
};
struct TransportEvent {
    int kind;
    int peer;
    const uint8_t* data;   // RECEIVED: valid until the next poll
    size_t size;
};
// The next event, without waiting (or up to `wait_ms` when nothing is there yet).
bool transport_poll(TransportEvent& event, int wait_ms = 0);

// Sends on the reliable, ordered channel or the unreliable one.
void transport_send(int peer, bool reliable, const uint8_t* data, size_t size);
void transport_flush();
// Leaves after what is queued has gone; drop: at once, without a word.
void transport_disconnect(int peer);
void transport_drop(int peer);
// The game has let the peer in: it no longer counts among its address's
// connections at the door.
void transport_trust(int peer);
// The host: a line about connection requests turned away at the door, at
// most every few seconds; false when there is nothing to tell.
bool transport_door_report(std::string& line);

int transport_round_trip_ms(int peer);
// Milliseconds since any datagram of the peer's came, ENet's acknowledgements
// too: a large reliable packet on its way shows the line is alive.
int transport_quiet_ms(int peer);
uint32_t transport_peer_ip(int peer);            // IPv4, network order as ENet keeps it
int transport_peer_port(int peer);
std::string transport_peer_text(int peer);       // "1.2.3.4:5678"
int transport_bound_port();                      // the host's port (the one asked for, or the one given for 0)
