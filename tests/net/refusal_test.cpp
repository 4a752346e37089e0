// SPDX-License-Identifier: GPL-3.0-or-later
// Who gets in and who is put out: a wrong code, another version, another data
// set and a garbled greeting are refused with a line on both sides; wrong
// codes from one address are stopped after a few a minute; a machine let in
// that sends keys for another's seat, keys far outside the window or a
// malformed packet is put out. The game of the machines that belong goes on
// alike all the while.
#include <gtest/gtest.h>
#include "online_support.h"
#include "net/join_code.h"
#include "net/packets.h"
#include "net/transport.h"
#include "shell/assets.h"
#include "platform/platform.h"
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* CODE = "QUILL5";

// A machine of the test's own that speaks the protocol, as told.
struct Visit {
    bool refused = false;
    int reason = 0;
    bool welcomed = false;
    int slot = -2;
    bool put_out = false;    // a goodbye saying so, or the line closed, after the welcome
};

// What a machine let in sends: to the welcome, then to each packet after it
// (nothing when the answer is empty).
using AfterWelcome = std::vector<uint8_t> (*)(const Packet& welcome_or_later);

Visit visit(int port, Packet hello, const char* code, const std::vector<uint8_t>* raw_hello,
            AfterWelcome after_welcome = nullptr) {
    Visit v;
    std::string error;
    if (!transport_open_client("127.0.0.1", port, error)) {
        ADD_FAILURE() << error;
        return v;
    }
    transport_connect();
    int host = -1;
    int64_t until = clock_ms() + 20000;
    bool done = false;
    while (!done && clock_ms() < until) {
        TransportEvent e;
        if (!transport_poll(e, 20)) continue;
        if (e.kind == TRANSPORT_CONNECTED) host = e.peer;
        if (e.kind == TRANSPORT_DISCONNECTED) {
            v.put_out = v.welcomed;
            done = true;
        }
        if (e.kind != TRANSPORT_RECEIVED) continue;
        Packet in;
        if (!read_packet(e.data, e.size, in)) continue;
        if (in.kind == PACKET_CHALLENGE) {
            std::vector<uint8_t> bytes;
            hello.answer = code_answer(code, in.nonce);
            write_packet(hello, bytes);
            if (raw_hello) bytes = *raw_hello;
            transport_send(host, true, bytes.data(), bytes.size());
        } else if (in.kind == PACKET_REFUSE) {
            v.refused = true;
            v.reason = in.reason;
            done = true;
        } else if (in.kind == PACKET_GOODBYE && in.reason == GOODBYE_DROPPED) {
            v.put_out = true;
            done = true;
        } else if (in.kind == PACKET_WELCOME || v.welcomed) {
            if (in.kind == PACKET_WELCOME) {
                v.welcomed = true;
                v.slot = in.slot;
            }
            if (!after_welcome) {
                done = true;
                continue;
            }
            std::vector<uint8_t> bytes = after_welcome(in);
            // (an answer the size of a whole game goes reliably, in pieces)
            if (!bytes.empty()) transport_send(host, bytes.size() > 1000, bytes.data(), bytes.size());
        }
        transport_flush();
    }
    transport_close();
    return v;
}

Packet good_hello(int role) {
    Packet hello;
    hello.kind = PACKET_HELLO;
    hello.role = role;
    snprintf(hello.game_version, sizeof hello.game_version, "%s", VELMORA_VERSION);
    unsigned long long hash = 0;
    std::vector<const char*> paths = data_set_paths();
    hash_data_files(paths.data(), (int)paths.size(), hash);   // the test runs in the build folder, beside the data set
    hello.data_hash = hash;
    snprintf(hello.name, sizeof hello.name, "visitor");
    return hello;
}

// An input packet with Z for one frame of `slot`.
std::vector<uint8_t> one_key(const Packet& welcome, int slot, int frame) {
    Packet p;
    p.kind = PACKET_INPUT;
    p.newest_frame = p.confirmed_frame = welcome.start_frame;
    p.stamp = 1;
    p.block_count = 1;
    p.blocks[0] = InputBlock{slot, frame, 1, {0x0002}, {}};
    std::vector<uint8_t> bytes;
    write_packet(p, bytes);
    return bytes;
}
// keys for the seat of slot 1 (or 2), which the visitor does not play
std::vector<uint8_t> keys_for_another_seat(const Packet& w) {
    return w.kind != PACKET_WELCOME ? std::vector<uint8_t>{} : one_key(w, w.slot == 1 ? 2 : 1, w.join_frame);
}
std::vector<uint8_t> keys_far_ahead(const Packet& w) {
    return w.kind != PACKET_WELCOME ? std::vector<uint8_t>{} : one_key(w, w.slot, w.start_frame + 5000);
}
std::vector<uint8_t> garbled(const Packet& w) {
    return w.kind != PACKET_WELCOME ? std::vector<uint8_t>{} : std::vector<uint8_t>{PACKET_INPUT, PROTOCOL_VERSION, 1, 2, 3};
}
// a peer's word that the games went apart, at the first frame
std::vector<uint8_t> false_desync(const Packet& w) {
    if (w.kind != PACKET_WELCOME) return {};
    Packet p;
    p.kind = PACKET_DESYNC;
    p.frame = 1;
    std::vector<uint8_t> bytes;
    write_packet(p, bytes);
    return bytes;
}
// the host's own hash sent back with one bit flipped
std::vector<uint8_t> flipped_hash(const Packet& in) {
    if (in.kind != PACKET_HASH) return {};
    Packet p = in;
    p.hash ^= 1ull << 17;
    std::vector<uint8_t> bytes;
    write_packet(p, bytes);
    return bytes;
}
// a packet far larger than any the game sends
std::vector<uint8_t> oversized(const Packet& w) {
    if (w.kind != PACKET_WELCOME) return {};
    std::vector<uint8_t> bytes = one_key(w, w.slot, w.join_frame);
    bytes.resize(256 * 1024, 0x55);
    return bytes;
}

// A stranger at the door: ENet connection requests, a thousand a second, from
// an address of its own on loopback, none of them ever finished.
struct Flood {
    std::atomic<bool> on{true};
    std::atomic<long> sent{0};
    std::thread thread;
};

void put16(std::vector<uint8_t>& b, uint32_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); }
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xffff);
}

std::vector<uint8_t> connect_request(uint32_t number) {
    std::vector<uint8_t> b;
    put16(b, 0x8000 | 0x0FFF);   // no peer yet, with a sent time
    put16(b, number & 0xffff);
    b.insert(b.end(), {0x80 | 2, 0xFF});   // CONNECT, to be acknowledged; no channel
    put16(b, 1);
    put16(b, number % 4000);     // the sender's own peer number
    b.insert(b.end(), {0xFF, 0xFF});
    for (uint32_t v : {1400u, 32768u, 2u, 0u, 0u, 5000u, 2u, 2u, number * 2654435761u, 0u}) put32(b, v);
    return b;
}

// False when the second loopback address cannot be used here.
bool start_flood(Flood& flood, int port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    from.sin_addr.s_addr = inet_addr("127.0.0.2");
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons((uint16_t)port);
    if (fd < 0 || bind(fd, (sockaddr*)&from, sizeof from) != 0) {
        if (fd >= 0) close(fd);
        return false;
    }
    flood.thread = std::thread([&flood, fd, to] {
        for (uint32_t n = 1; flood.on; n++) {
            std::vector<uint8_t> b = connect_request(n);
            if (sendto(fd, b.data(), b.size(), 0, (const sockaddr*)&to, sizeof to) == (ssize_t)b.size()) flood.sent++;
            if (n % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        close(fd);
    });
    return true;
}

constexpr int GAME_FRAMES = 5400;

// The wrong-code count on a clock of the test's own: the address that gave
// enough wrong codes is turned away until a minute has passed since its
// first, and no other address is.
TEST(Refusals, WrongCodesTurnOneAddressAwayForTheRestOfTheMinute) {
    const uint32_t guesser = 0x0a000001, neighbour = 0x0a000002;   // 10.0.0.1, 10.0.0.2
    // far past any real clock, so no count kept by another test is still in its minute
    const int64_t first = clock_ms() + 1000000000;
    for (int wrong = 0; wrong < WRONG_CODES_PER_MINUTE; wrong++) {
        EXPECT_TRUE(may_try_code(guesser, first + 1000 * wrong)) << "wrong code " << wrong;
        count_wrong_code(guesser, first + 1000 * wrong);
    }
    struct Moment {
        const char* when;
        uint32_t ip;
        int64_t at;
        bool may_try;
    };
    const Moment moments[] = {
        {"just after the last wrong code", guesser, first + 1000 * WRONG_CODES_PER_MINUTE, false},
        {"another address meanwhile", neighbour, first + 1000 * WRONG_CODES_PER_MINUTE, true},
        {"the minute's last millisecond", guesser, first + 59999, false},
        {"a minute after the first wrong code", guesser, first + 60000, true},
    };
    for (const Moment& m : moments) EXPECT_EQ(may_try_code(m.ip, m.at), m.may_try) << m.when;
    // the count starts afresh: one more wrong code does not turn it away again
    count_wrong_code(guesser, first + 60000);
    EXPECT_TRUE(may_try_code(guesser, first + 60001));
}

TEST(Refusals, StrangersAreRefusedIntrudersPutOutAndTheGameGoesOn) {
    std::string why = loopback_udp_unusable();
    if (!why.empty()) GTEST_SKIP() << why;
    int port = free_udp_port();
    // the game runs paced, a minute and a half, so that it is still on for
    // every visitor however fast the build runs frames
    const std::string frames = std::to_string(GAME_FRAMES);
    Machine guest = make_machine("refusals", "guest"), host = make_machine("refusals", "host");
    start_machine(guest, {"--join", "127.0.0.1:" + std::to_string(port), "--code", CODE, "--name", "guest", "--frames",
                          frames, "--keys", keys_file(guest, periodic_keys({{"Z", 31}, {"LEFT", 19}}, 200, GAME_FRAMES))});
    ASSERT_TRUE(wait_for_log(guest, "loaded;")) << read_file(guest.log);
    start_machine(host, {"--host", std::to_string(port), "--code", CODE, "--name", "host", "--frames", frames, "--keys",
                         keys_file(host, periodic_keys({{"DOWN", 53}}, 300, GAME_FRAMES))});
    ASSERT_TRUE(wait_for_log(host, "guest joined")) << read_file(host.log);

    // let in, then put out for what it sends
    struct Intruder {
        int role;
        AfterWelcome act;
        const char* line;
    };
    const Intruder intruders[] = {
        {ROLE_PLAYER, keys_for_another_seat, "keys for a seat it does not play"},
        {ROLE_PLAYER, keys_far_ahead, "keys for a frame far outside the window"},
        {ROLE_PLAYER, garbled, "a malformed packet"},
        {ROLE_WATCHER, keys_for_another_seat, "keys from a watcher"},
        // the host stops for nobody's word: the peer goes, the game goes on
        {ROLE_PLAYER, false_desync, "(visitor): it says its game went apart at frame 1"},
        {ROLE_WATCHER, flipped_hash, "(visitor): its game went apart from the host's at frame"},
        {ROLE_PLAYER, oversized, "a packet larger than any the game sends"},
    };
    for (const Intruder& i : intruders) {
        // the seat of the intruder before comes free once its hand-over to the
        // computer is confirmed; until then the game is full
        Visit v;
        for (int64_t until = clock_ms() + 30000; clock_ms() < until;) {
            v = visit(port, good_hello(i.role), CODE, nullptr, i.act);
            if (!v.refused || v.reason != REFUSE_FULL) break;
        }
        EXPECT_TRUE(v.welcomed) << i.line;
        EXPECT_TRUE(v.put_out) << i.line;
        EXPECT_TRUE(wait_for_log(host, i.line, 30)) << read_file(host.log);
    }

    // a flood of connection requests never finished does not keep a newcomer out
    Flood flood;
    if (start_flood(flood, port)) {
        while (flood.sent < 2000) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Visit v = visit(port, good_hello(ROLE_WATCHER), CODE, nullptr);
        EXPECT_TRUE(v.welcomed) << "a watcher could not get in past the flood";
        flood.on = false;
        flood.thread.join();
        EXPECT_TRUE(wait_for_log(host, "too many connection requests at once: turned away", 30)) << read_file(host.log);
    } else {
        printf("no second loopback address here: the flood was not tried\n");
    }

    // refused at the door, with the reason
    Packet other_version = good_hello(ROLE_PLAYER);
    snprintf(other_version.game_version, sizeof other_version.game_version, "0.9.0");
    Packet other_data = good_hello(ROLE_PLAYER);
    other_data.data_hash ^= 1;
    std::vector<uint8_t> other_protocol;
    write_packet(good_hello(ROLE_PLAYER), other_protocol);
    other_protocol[1] = PROTOCOL_VERSION + 1;
    std::vector<uint8_t> garbage = {PACKET_HELLO, PROTOCOL_VERSION, 0xff, 0xff};
    struct Stranger {
        Packet hello;
        const char* code;
        const std::vector<uint8_t>* raw;
        int reason;
    };
    const Stranger strangers[] = {
        {other_version, CODE, nullptr, REFUSE_OTHER_VERSION},
        {good_hello(ROLE_PLAYER), CODE, &other_protocol, REFUSE_OTHER_VERSION},
        {other_data, CODE, nullptr, REFUSE_OTHER_DATA},
        {good_hello(ROLE_PLAYER), CODE, &garbage, REFUSE_MALFORMED},
        {good_hello(ROLE_PLAYER), "WRONG1", nullptr, REFUSE_WRONG_CODE},
    };
    for (const Stranger& s : strangers) {
        Visit v = visit(port, s.hello, s.code, s.raw);
        EXPECT_TRUE(v.refused) << s.reason;
        EXPECT_EQ(v.reason, s.reason);
        EXPECT_FALSE(v.welcomed);
    }
    // the refused machine says why too, and ends
    Machine stranger = make_machine("refusals", "stranger");
    start_machine(stranger, {"--join", "127.0.0.1:" + std::to_string(port), "--code", "WRONG3", "--unpaced"});
    EXPECT_EQ(wait_machine(stranger), 1);
    EXPECT_NE(read_file(stranger.log).find("refused to let this machine in: wrong code"), std::string::npos)
        << read_file(stranger.log);
    // guessing: after a few wrong codes in a minute even the right one is turned away
    for (int attempt = 3; attempt <= WRONG_CODES_PER_MINUTE; attempt++)
        EXPECT_EQ(visit(port, good_hello(ROLE_PLAYER), "WRONG2", nullptr).reason, REFUSE_WRONG_CODE);
    EXPECT_EQ(visit(port, good_hello(ROLE_PLAYER), CODE, nullptr).reason, REFUSE_TOO_MANY_TRIES);

    EXPECT_EQ(wait_machine(host), 0) << read_file(host.log);
    EXPECT_EQ(wait_machine(guest), 0) << read_file(guest.log);
    std::string log = read_file(host.log);
    for (const char* line : {"wrong code", "another version of the game", "another data set", "too many wrong codes"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find(CODE, log.find('\n')), std::string::npos) << "the code is printed once, for the players";
    std::vector<std::string> full = lines_of(host.trace);
    EXPECT_EQ(full.size(), (size_t)GAME_FRAMES);
    EXPECT_TRUE(same_frames(full, lines_of(guest.trace)));
}

}  // namespace
