// SPDX-License-Identifier: GPL-3.0-or-later
// Datagrams that are not ENet's, told apart from ENet's in this one place,
// whichever socket they arrive on: the game's own socket (through ENet's
// intercept) and the LAN discovery sockets. Every one of ours starts with the
// same four bytes, which no ENet datagram of ours can start with (0xFFFF
// would claim a compressed packet, and the game never compresses), then a
// kind. A new kind is a new letter here and a case in take_datagram.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint8_t DATAGRAM_MAGIC[4] = {0xFF, 0xFF, 'V', 'M'};
enum DatagramKind : uint8_t {
    DATAGRAM_ENET = 0,            // not ours
    DATAGRAM_LAN_QUERY = 'Q',
    DATAGRAM_LAN_ANSWER = 'A',
};

// DATAGRAM_ENET for anything without our four bytes; else the kind byte as
// sent (which may be one this version does not know).
int datagram_kind(const uint8_t* bytes, size_t size);

// How an answer goes back: out of the socket the datagram came in on.
struct DatagramReply {
    void (*send)(void* socket, uint32_t ip, uint16_t port, const uint8_t* bytes, size_t size);
    void* socket;
};

// Takes a datagram that is ours (answers or drops it) and returns true; false
// leaves it to ENet. `ip` in network order, `port` in host order.
bool take_datagram(const uint8_t* bytes, size_t size, uint32_t ip, uint16_t port, const DatagramReply& reply);
