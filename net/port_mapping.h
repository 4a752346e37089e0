// SPDX-License-Identifier: GPL-3.0-or-later
// The host's port on its home router: asked for with NAT-PMP, then UPnP, in
// a thread of its own that touches nothing of the game. Leases are short and
// renewed while hosting, and given back on stop, so a crash leaves the port
// closed again within a lease; a router that offers only permanent mappings
// is not used. The game reads where things stand with port_mapping_now().
#pragma once
#include "coordinator/coordinator_packets.h"
#include <string>

enum PortMappingState { MAPPING_OFF, MAPPING_TRYING, MAPPING_MAPPED, MAPPING_REFUSED };
enum PortMappingMethod { METHOD_NONE, METHOD_NATPMP, METHOD_UPNP };

constexpr int MAPPING_LEASE_SECONDS = 120;   // renewed at half its life

struct PortMapping {
    int state = MAPPING_OFF;
    int method = METHOD_NONE;
    Endpoint external;        // the router's public address and the port it opened
    std::string why;          // REFUSED: what each way answered, in one line
};

// Starts asking for UDP `port` (the same port outside when the router
// allows); a second start while one runs does nothing.
void port_mapping_start(int port, int lease_seconds = MAPPING_LEASE_SECONDS);
// Gives the lease back and ends the thread (a few seconds at most).
void port_mapping_stop();
PortMapping port_mapping_now();

// An address the wider internet can send to: not private, carrier-grade
// NAT's shared space, loopback or link-local (a router with such an address
// is itself behind another NAT, and its mapping opens nothing).
bool public_address(uint32_t address);
