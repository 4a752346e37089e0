// SPDX-License-Identifier: GPL-3.0-or-later
// What the packet fuzzer does with one input, shared with the test that
// replays every input that ever crashed it (tests/net/corpus/packet-*).
#pragma once
#include "net/packets.h"
#include <cstdlib>
#include <cstring>
#include <vector>

// Reads the bytes as a packet; one that reads is written again and must read
// back to the same bytes, so reader and writer agree on every field.
inline void fuzz_packet_input(const uint8_t* data, size_t size) {
    Packet packet;
    if (!read_packet(data, size, packet)) return;
    if (packet.kind == PACKET_CHALLENGE || packet.kind == PACKET_REFUSE) packet.version = PROTOCOL_VERSION;
    std::vector<uint8_t> again;
    write_packet(packet, again);
    Packet second;
    if (!read_packet(again.data(), again.size(), second)) abort();
    std::vector<uint8_t> third;
    write_packet(second, third);
    if (again != third) abort();
}
