// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/datagrams.h"
#include "net/join_code.h"
#include "net/lan.h"
#include "net/net_internal.h"
#include <cstring>

// Answers a host gives in a second, whoever asks: a flood of queries with a
// forged sender gets no flood back.
constexpr int ANSWERS_PER_SECOND = 40;
static int64_t answer_second = -1;
static int answers_this_second;

int datagram_kind(const uint8_t* bytes, size_t size) {
    if (size < sizeof DATAGRAM_MAGIC + 1 || memcmp(bytes, DATAGRAM_MAGIC, sizeof DATAGRAM_MAGIC) != 0)
        return DATAGRAM_ENET;
    return bytes[sizeof DATAGRAM_MAGIC];
}

static bool may_answer() {
    int64_t second = clock_ms() / 1000;
    if (second != answer_second) {
        answer_second = second;
        answers_this_second = 0;
    }
    return answers_this_second++ < ANSWERS_PER_SECOND;
}

static void answer_query(const uint8_t* bytes, size_t size, uint32_t ip, uint16_t port, const DatagramReply& reply) {
    uint32_t nonce;
    LanAnswer answer{};
    if (!read_lan_query(bytes, size, nonce) || !hosting_lan_answer(answer) || !may_answer()) return;
    uint8_t out[LAN_DATAGRAM_BYTES];
    write_lan_answer(nonce, answer, out);
    reply.send(reply.socket, ip, port, out, sizeof out);
}

bool take_datagram(const uint8_t* bytes, size_t size, uint32_t ip, uint16_t port, const DatagramReply& reply) {
    switch (datagram_kind(bytes, size)) {
    case DATAGRAM_ENET:
        return false;
    case DATAGRAM_LAN_QUERY:
        answer_query(bytes, size, ip, port, reply);
        return true;
    case DATAGRAM_LAN_ANSWER: {
        uint32_t nonce;
        LanAnswer answer;
        if (read_lan_answer(bytes, size, nonce, answer)) lan_search_heard(nonce, ip, answer);
        return true;
    }
    default:
        return true;   // ours, of a kind this version does not know: dropped
    }
}
