// SPDX-License-Identifier: GPL-3.0-or-later
// Small UDP helpers for what the lab's children do inside their namespaces:
// a socket, its public address as the relay's STUN answer shows it, and the
// relay client and punching driven over it.
#pragma once
#include "coordinator/coordinator_packets.h"
#include "net/punch.h"
#include "net/turn_client.h"
#include <cstdio>
#include <string>

int64_t lab_clock_ms();
// "a.b.c.d:p" to an endpoint (port 0 when it does not read).
Endpoint endpoint_of(const std::string& text);
Endpoint relay_endpoint();

// A UDP socket on every address and `port` (0: any free one); -1 when it cannot be had.
int lab_udp_socket(int port);
void send_to(int socket, Endpoint to, const uint8_t* bytes, size_t size);
// The next datagram within `wait_ms`: its size (0 none) and where it came from.
size_t receive_from(int socket, uint8_t* buffer, size_t size, Endpoint& from, int wait_ms);
// This socket's address as the relay sees it (a STUN Binding); port 0 when it does not answer.
Endpoint mapped_by_relay(int socket);

// Punches towards `peer` (a public candidate) for as long as punching lasts;
// "reached KIND ADDRESS" or "unreached".
std::string punch_towards(int socket, Endpoint peer);

// Allocates on the relay with the credentials; false with the failure in `why`.
bool allocate(int socket, TurnAllocation& t, const std::string& user, const std::string& password, std::string& why);
// Sends the relay's outbox and the punching's.
void flush(int socket, TurnAllocation& t);
