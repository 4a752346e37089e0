// SPDX-License-Identifier: GPL-3.0-or-later
// Games on the local network: an answer is read whole with every field in
// range or not at all; two hosts on one machine, on game ports of their own,
// both answer a query on loopback with their name, free seats and version
// but never their code; the online scene lists them.
#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include "online_support.h"
#include "net/datagrams.h"
#include "net/join_code.h"
#include "net/lan.h"
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

LanAnswer sample_answer() {
    LanAnswer a{};
    snprintf(a.name, sizeof a.name, "Ilse");
    snprintf(a.version, sizeof a.version, "1.0.0");
    a.port = 7849;
    a.seats_free = 2;
    return a;
}

std::vector<uint8_t> answer_bytes(uint32_t nonce, const LanAnswer& a) {
    std::vector<uint8_t> bytes(LAN_DATAGRAM_BYTES);
    write_lan_answer(nonce, a, bytes.data());
    return bytes;
}

// Offsets of the answer's fields, as it is laid out on the wire.
constexpr size_t VERSION_AT = 5, PORT_AT = 10, SEATS_AT = 12, NAME_AT = 13, GAME_VERSION_AT = NAME_AT + NAME_BYTES;

TEST(LanAnswers, AreReadWholeWithEveryFieldInRangeOrNotAtAll) {
    std::vector<uint8_t> good = answer_bytes(0xA1B2C3D4, sample_answer());
    uint32_t nonce = 0;
    LanAnswer read{};
    ASSERT_TRUE(read_lan_answer(good.data(), good.size(), nonce, read));
    EXPECT_EQ(nonce, 0xA1B2C3D4u);
    EXPECT_STREQ(read.name, "Ilse");
    EXPECT_STREQ(read.version, "1.0.0");
    EXPECT_EQ(read.port, 7849);
    EXPECT_EQ(read.seats_free, 2);
    EXPECT_EQ(datagram_kind(good.data(), good.size()), DATAGRAM_LAN_ANSWER);

    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
    };
    const Case bad[] = {
        {"truncated", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"too long", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"not ours", [](std::vector<uint8_t>& b) { b[0] = 0x7F; }},
        {"a query", [](std::vector<uint8_t>& b) { b[4] = DATAGRAM_LAN_QUERY; }},
        {"another LAN version", [](std::vector<uint8_t>& b) { b[VERSION_AT] = LAN_PROTOCOL_VERSION + 1; }},
        {"port 0", [](std::vector<uint8_t>& b) { b[PORT_AT] = b[PORT_AT + 1] = 0; }},
        {"four seats free", [](std::vector<uint8_t>& b) { b[SEATS_AT] = 4; }},
        {"255 seats free", [](std::vector<uint8_t>& b) { b[SEATS_AT] = 255; }},
        {"no name", [](std::vector<uint8_t>& b) { memset(&b[NAME_AT], 0, NAME_BYTES); }},
        {"a control byte in the name", [](std::vector<uint8_t>& b) { b[NAME_AT + 1] = '\n'; }},
        {"a byte above ASCII in the name", [](std::vector<uint8_t>& b) { b[NAME_AT + 1] = 0xC3; }},
        {"bytes after the name's end", [](std::vector<uint8_t>& b) { b[NAME_AT + 10] = 'x'; }},
        {"no version", [](std::vector<uint8_t>& b) { memset(&b[GAME_VERSION_AT], 0, VERSION_BYTES); }},
        {"bytes after the version's end", [](std::vector<uint8_t>& b) { b.back() = '1'; }},
    };
    for (const Case& c : bad) {
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        LanAnswer untouched = sample_answer();
        snprintf(untouched.name, sizeof untouched.name, "kept");
        EXPECT_FALSE(read_lan_answer(bytes.data(), bytes.size(), nonce, untouched)) << c.what;
        EXPECT_STREQ(untouched.name, "kept") << c.what << ": a refused answer leaves nothing behind";
    }

    // a full name (no end byte) and the highest port are in range
    LanAnswer edge = sample_answer();
    snprintf(edge.name, sizeof edge.name, "%s", "SixteenLettersAB");
    edge.port = 65535;
    edge.seats_free = 0;
    std::vector<uint8_t> bytes = answer_bytes(7, edge);
    ASSERT_TRUE(read_lan_answer(bytes.data(), bytes.size(), nonce, read));
    EXPECT_STREQ(read.name, "SixteenLettersAB");
    EXPECT_EQ(read.port, 65535);
}

TEST(LanAnswers, QueriesAreAsLongAsAnswersAndEnetDatagramsAreLeftToEnet) {
    uint8_t query[LAN_DATAGRAM_BYTES];
    write_lan_query(42, query);
    uint32_t nonce = 0;
    ASSERT_TRUE(read_lan_query(query, sizeof query, nonce));
    EXPECT_EQ(nonce, 42u);
    EXPECT_FALSE(read_lan_query(query, sizeof query - 1, nonce)) << "a short query would make the answer the larger";
    // what ENet sends starts with a peer number and its flags, never our four bytes
    const uint8_t enet_connect[] = {0x8F, 0xFF, 0x12, 0x34, 0x82, 0xFF, 0x00, 0x01};
    EXPECT_EQ(datagram_kind(enet_connect, sizeof enet_connect), DATAGRAM_ENET);
    EXPECT_EQ(datagram_kind(query, 4), DATAGRAM_ENET) << "the magic alone is no datagram of ours";
    DatagramReply no_reply{[](void*, uint32_t, uint16_t, const uint8_t*, size_t) { ADD_FAILURE() << "answered"; },
                           nullptr};
    EXPECT_FALSE(take_datagram(enet_connect, sizeof enet_connect, 0x0100007F, 5000, no_reply));
    // a query to a machine that hosts nothing is taken, and nobody answers it
    EXPECT_TRUE(take_datagram(query, sizeof query, 0x0100007F, 5000, no_reply));
}

// A query of the test's own, by hand, to the discovery port on loopback: the
// datagrams that answer it, until one has come from each of `ports` (other
// games on the machine may answer too).
std::vector<std::vector<uint8_t>> raw_answers(uint32_t nonce, const std::vector<int>& ports, double seconds) {
    std::vector<std::vector<uint8_t>> got;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    timeval wait{0, 100000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    uint8_t query[LAN_DATAGRAM_BYTES];
    write_lan_query(nonce, query);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(LAN_PORT);
    to.sin_addr.s_addr = inet_addr("127.255.255.255");
    sendto(fd, query, sizeof query, 0, (sockaddr*)&to, sizeof to);
    int64_t until = clock_ms() + (int64_t)(seconds * 1000);
    std::set<int> heard;
    while (clock_ms() < until && heard.size() < ports.size()) {
        uint8_t bytes[512];
        ssize_t n = recv(fd, bytes, sizeof bytes, 0);
        if (n <= 0) continue;
        got.emplace_back(bytes, bytes + n);
        int port = n > (ssize_t)PORT_AT + 1 ? bytes[PORT_AT] | bytes[PORT_AT + 1] << 8 : 0;
        if (std::count(ports.begin(), ports.end(), port)) heard.insert(port);
    }
    close(fd);
    return got;
}

bool listed(const std::vector<LanGame>& games, const char* name, int port) {
    for (const LanGame& g : games)
        if (strcmp(g.answer.name, name) == 0 && g.answer.port == port && g.ip == htonl(INADDR_LOOPBACK) &&
            g.answer.seats_free == 3 && strcmp(g.answer.version, VELMORA_VERSION) == 0)
            return true;
    return false;
}

TEST(LanGames, TwoHostsOnOneMachineAnswerAQueryOnLoopbackWithoutTheirCodes) {
    std::string why = loopback_udp_unusable();
    if (!why.empty()) GTEST_SKIP() << why;
    int ports[2] = {free_udp_port(), 0};
    do ports[1] = free_udp_port();
    while (ports[1] == ports[0]);
    const char* names[2] = {"LanAnna", "LanBert"};
    const char* codes[2] = {"ANNACODE7", "BERTCODE7"};
    Machine hosts[2] = {make_machine("lan_games", "anna"), make_machine("lan_games", "bert")};
    for (int i = 0; i < 2; i++) {
        start_machine(hosts[i], {"--host", std::to_string(ports[i]), "--name", names[i], "--code", codes[i],
                                 "--frames", "36000"});
        ASSERT_TRUE(wait_for_log(hosts[i], "hosting on UDP port")) << read_file(hosts[i].log);
    }

    // in this process: the list a search builds
    std::string error;
    ASSERT_TRUE(lan_search_start({inet_addr("127.255.255.255")}, error)) << error;
    int64_t until = clock_ms() + 60000;
    while (clock_ms() < until && !(listed(lan_games(), names[0], ports[0]) && listed(lan_games(), names[1], ports[1]))) {
        lan_search_poll();
        usleep(20000);
    }
    EXPECT_TRUE(listed(lan_games(), names[0], ports[0]));
    EXPECT_TRUE(listed(lan_games(), names[1], ports[1]));
    lan_search_stop();

    // the bytes themselves: whole answers, no code in any of them
    int answers_of_ours = 0;
    for (const std::vector<uint8_t>& bytes : raw_answers(99, {ports[0], ports[1]}, 30.0)) {
        uint32_t nonce = 0;
        LanAnswer a{};
        ASSERT_TRUE(read_lan_answer(bytes.data(), bytes.size(), nonce, a));
        EXPECT_EQ(nonce, 99u);
        std::string text(bytes.begin(), bytes.end());
        for (const char* code : codes) EXPECT_EQ(text.find(code), std::string::npos) << "an answer holds a code";
        answers_of_ours += (a.port == ports[0] || a.port == ports[1]);
    }
    EXPECT_EQ(answers_of_ours, 2);

    // the online scene's list, in a runner that was asked to look on loopback
    Machine seeker = make_machine("lan_games", "seeker");
    start_machine(seeker, {"--lan-query", "127.255.255.255", "--frames", "1000", "--keys",
                           keys_file(seeker, "252 O\n360 DOWN\n362 DOWN\n364 DOWN\n366 Z\n")});
    EXPECT_EQ(wait_machine(seeker), 0) << read_file(seeker.log);
    std::vector<std::string> trace = lines_of(seeker.trace);
    ASSERT_FALSE(trace.empty());
    const std::string& last = trace.back();
    EXPECT_NE(last.find("\"looking\":1"), std::string::npos) << last;
    for (int i = 0; i < 2; i++)
        EXPECT_NE(last.find(std::string(names[i]) + " 127.0.0.1:" + std::to_string(ports[i]) + " 3 " VELMORA_VERSION),
                  std::string::npos)
            << last;
    for (Machine& h : hosts) end_program(h.pid);
}

}  // namespace
