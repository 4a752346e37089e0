// SPDX-License-Identifier: GPL-3.0-or-later
// Crossing routers, one side at a time, with the coordinator, the relay and
// the other side played by the test: a guest punched through, a guest that
// goes through the relay (and what ENet is then handed), a host listing its
// game and its mapped port, and every way a join ends with a reason.
#include "net/crossing.h"
#include "net/punch.h"
#include "net/stun.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

const Endpoint HOST_PUBLIC{0xCB00710A, 7849};      // 203.0.113.10
const Endpoint GUEST_LAN{0xC0A80102, 40000};
const Endpoint RELAY{0xC6336401, 3478};            // 198.51.100.1
const Endpoint GUEST_RELAYED{0xC6336401, 50001}, HOST_RELAYED{0xC6336401, 50002};
const Endpoint HOST_FAR{0xCB00710A, 61000};        // the host's router's port towards the guest's relayed address
const std::string USER = "1767225600:velmora", PASSWORD = "cGFzcw==";

class Crossing : public ::testing::Test {
public:   // the table of cases below drives these too
    int64_t now = 100000;
    void TearDown() override { crossing_stop(now); }

    CrossingSetup setup(bool relay = true) {
        CrossingSetup s;
        s.game_version = "1.0.0";
        s.own = {GUEST_LAN};
        s.relay = relay;
        s.locator = "K7QZ2M";
        return s;
    }
    CoordinatorPacket next_packet() {
        std::vector<uint8_t> bytes;
        CoordinatorPacket p;
        EXPECT_TRUE(crossing_next_packet(bytes)) << "nothing for the coordinator";
        EXPECT_TRUE(bytes.empty() || read_coordinator_packet(bytes.data(), bytes.size(), p));
        return p;
    }
    void from_coordinator(const CoordinatorPacket& p) {
        std::vector<uint8_t> bytes;
        write_coordinator_packet(p, bytes);
        crossing_coordinator_packet(bytes.data(), bytes.size(), now);
    }
    std::vector<CrossingDatagram> datagrams() {
        std::vector<CrossingDatagram> all;
        CrossingDatagram d;
        while (crossing_next_datagram(d)) all.push_back(d);
        return all;
    }
    // What went to the relay (the punches that go on meanwhile left out).
    std::vector<CrossingDatagram> to_relay() {
        std::vector<CrossingDatagram> some;
        for (const CrossingDatagram& d : datagrams())
            if (d.to.address == RELAY.address && d.to.port == RELAY.port) some.push_back(d);
        return some;
    }
    int state(Endpoint* at = nullptr, int* way = nullptr, std::string* why = nullptr) {
        Endpoint a;
        int w;
        std::string y;
        int s = crossing_guest_state(a, w, y);
        if (at) *at = a;
        if (way) *way = w;
        if (why) *why = y;
        return s;
    }
    // A guest sent to the game, the host at its public address.
    void joined() {
        crossing_start_guest(setup(), now);
        crossing_coordinator_connected(now);
        CoordinatorPacket join = next_packet();
        ASSERT_EQ(join.kind, CO_JOIN);
        EXPECT_STREQ(join.locator, "K7QZ2M");
        ASSERT_EQ(join.candidate_count, 1);
        EXPECT_EQ(join.candidates[0].kind, CANDIDATE_LAN);
        CoordinatorPacket j;
        j.kind = CO_JOINED;
        j.session = 5;
        j.token = 77;
        j.observed = Endpoint{0xC633640C, 40000};
        j.candidate_count = 1;
        j.candidates[0] = Candidate{CANDIDATE_PUBLIC, HOST_PUBLIC, 0};
        from_coordinator(j);
    }
    int hand(Endpoint from, const std::vector<uint8_t>& bytes, Endpoint* enet_from = nullptr, std::string* data = nullptr) {
        Endpoint e;
        const uint8_t* d = nullptr;
        size_t size = 0;
        int r = crossing_datagram(from, bytes.data(), bytes.size(), now, e, d, size);
        if (enet_from) *enet_from = e;
        if (data && d) *data = std::string((const char*)d, size);
        return r;
    }
    std::vector<uint8_t> punch(int kind, uint64_t token = 77, Endpoint relayed = {}) {
        uint8_t bytes[PUNCH_BYTES];
        write_punch(PunchDatagram{kind, 5, token, relayed}, bytes);
        return std::vector<uint8_t>(bytes, bytes + PUNCH_BYTES);
    }
    // The relay's answer to the request in `request`.
    std::vector<uint8_t> relay_answer(const std::vector<uint8_t>& request, int klass, bool challenge) {
        StunMessage m;
        EXPECT_TRUE(read_stun(request.data(), request.size(), m));
        std::vector<uint8_t> out;
        stun_begin(out, m.method, klass, m.transaction);
        if (challenge) {
            const uint8_t code[4] = {0, 0, 4, 1};
            stun_add_bytes(out, ATTR_ERROR_CODE, code, 4);
            stun_add_text(out, ATTR_REALM, "lab");
            stun_add_text(out, ATTR_NONCE, "n");
        } else {
            if (m.method == TURN_ALLOCATE) {
                stun_add_xor_address(out, ATTR_XOR_RELAYED_ADDRESS, GUEST_RELAYED);
                stun_add_xor_address(out, ATTR_XOR_MAPPED_ADDRESS, Endpoint{0xC633640C, 40000});
            }
            std::vector<uint8_t> key = stun_long_term_key(USER, "lab", PASSWORD);
            stun_add_integrity(out, key.data(), key.size());
        }
        stun_add_fingerprint(out);
        return out;
    }
    std::vector<uint8_t> data_indication(Endpoint peer, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> out;
        const uint8_t none[TRANSACTION_BYTES] = {};
        stun_begin(out, TURN_DATA, STUN_INDICATION, none);
        stun_add_xor_address(out, ATTR_XOR_PEER_ADDRESS, peer);
        stun_add_bytes(out, ATTR_DATA, payload.data(), payload.size());
        return out;
    }
};

TEST_F(Crossing, AGuestPunchesTheHostsPublicAddressAndTakesTheWayThatAnswers) {
    joined();
    std::vector<CrossingDatagram> sent = datagrams();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(endpoint_text(sent[0].to), endpoint_text(HOST_PUBLIC));
    EXPECT_EQ(hand(HOST_PUBLIC, punch(PUNCH_ASK, 78)), CROSSING_TAKEN) << "another token: passed over";
    crossing_tick(now);
    EXPECT_EQ(state(), CROSSING_WAITING);
    EXPECT_EQ(hand(HOST_PUBLIC, punch(PUNCH_ASK)), CROSSING_TAKEN);
    crossing_tick(now);
    Endpoint at;
    int way;
    ASSERT_EQ(state(&at, &way), CROSSING_FOUND);
    EXPECT_EQ(endpoint_text(at), endpoint_text(HOST_PUBLIC));
    EXPECT_EQ(way, WAY_PUNCHED);
    EXPECT_EQ(crossing_way_of(HOST_PUBLIC), WAY_PUNCHED);
    EXPECT_EQ(hand(HOST_PUBLIC, {0x80, 0x00, 1, 2}), CROSSING_NOT_MINE) << "ENet's own";
}

TEST_F(Crossing, AGuestThatHearsNothingGoesThroughTheRelayAndENetIsHandedWhatComesThroughIt) {
    joined();
    datagrams();
    now += RELAY_AFTER_MS;
    crossing_tick(now);
    ASSERT_EQ(next_packet().kind, CO_RELAY_ASK);
    CoordinatorPacket credentials;
    credentials.kind = CO_RELAY;
    credentials.relay = RELAY;
    snprintf(credentials.user, sizeof credentials.user, "%s", USER.c_str());
    snprintf(credentials.password, sizeof credentials.password, "%s", PASSWORD.c_str());
    credentials.seconds = 1200;
    from_coordinator(credentials);
    std::vector<CrossingDatagram> sent = to_relay();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(endpoint_text(sent[0].to), endpoint_text(RELAY));
    hand(RELAY, relay_answer(sent[0].bytes, STUN_ERROR, true));
    sent = to_relay();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(hand(RELAY, relay_answer(sent[0].bytes, STUN_SUCCESS, false)), CROSSING_TAKEN);
    crossing_tick(now);
    CoordinatorPacket mine = next_packet();
    ASSERT_EQ(mine.kind, CO_CANDIDATES) << "this side's relayed address goes to the host";
    EXPECT_EQ(mine.session, 5u);
    EXPECT_EQ(mine.candidates[0].kind, CANDIDATE_RELAYED);
    EXPECT_EQ(endpoint_text(mine.candidates[0].endpoint), endpoint_text(GUEST_RELAYED));

    CoordinatorPacket hosts;
    hosts.kind = CO_CANDIDATES;
    hosts.session = 5;
    hosts.candidate_count = 1;
    hosts.candidates[0] = Candidate{CANDIDATE_RELAYED, HOST_RELAYED, HOST_PUBLIC.address};
    from_coordinator(hosts);
    bool permission = false, punched = false;
    for (const CrossingDatagram& d : datagrams()) {
        StunMessage m;
        if (read_stun(d.bytes.data(), d.bytes.size(), m) && m.method == TURN_CREATE_PERMISSION)
            permission = m.peer.address == HOST_PUBLIC.address;
        PunchDatagram p;
        if (read_punch(d.bytes.data(), d.bytes.size(), p) && d.to.port == HOST_RELAYED.port)
            punched = p.relayed.port == GUEST_RELAYED.port;
    }
    EXPECT_TRUE(permission) << "the host's address is let through";
    EXPECT_TRUE(punched) << "plain punches to the host's relayed address, naming this side's";

    EXPECT_EQ(hand(RELAY, data_indication(HOST_FAR, {0x80, 0, 9})), CROSSING_TAKEN) << "from someone not yet heard";
    EXPECT_EQ(hand(RELAY, data_indication(HOST_FAR, punch(PUNCH_ASK, 77, HOST_RELAYED))), CROSSING_TAKEN);
    crossing_tick(now);
    Endpoint at;
    int way;
    ASSERT_EQ(state(&at, &way), CROSSING_FOUND);
    EXPECT_EQ(way, WAY_RELAYED);
    EXPECT_EQ(endpoint_text(at), endpoint_text(HOST_RELAYED)) << "ENet connects to the host's relayed address";
    Endpoint enet_from;
    std::string data;
    EXPECT_EQ(hand(RELAY, data_indication(HOST_FAR, {0x80, 0, 9}), &enet_from, &data), CROSSING_FOR_ENET);
    EXPECT_EQ(endpoint_text(enet_from), endpoint_text(HOST_RELAYED));
    EXPECT_EQ(data, std::string("\x80\0\x09", 3));
    EXPECT_EQ(crossing_way_of(HOST_RELAYED), WAY_RELAYED);
}

TEST_F(Crossing, AJoinThatCannotGoThroughEndsWithItsReason) {
    struct Case {
        const char* what;
        void (*run)(Crossing&);
        const char* why;
    };
    const Case cases[] = {
        {"no coordinator", [](Crossing& t) {
             crossing_start_guest(t.setup(), t.now);
             t.now += COORDINATOR_WAIT_MS + 1;
         }, "the coordinator does not answer"},
        {"a code for a game that ended", [](Crossing& t) {
             crossing_start_guest(t.setup(), t.now);
             crossing_coordinator_connected(t.now);
             CoordinatorPacket r;
             r.kind = CO_REFUSED;
             r.reason = CR_NO_GAME;
             t.from_coordinator(r);
         }, "no game has that code (it may have ended)"},
        {"a coordinator that says what only a host hears", [](Crossing& t) {
             crossing_start_guest(t.setup(), t.now);
             crossing_coordinator_connected(t.now);
             CoordinatorPacket g;
             g.kind = CO_GUEST;
             g.session = 9;
             t.from_coordinator(g);
         }, "the coordinator sent a packet of the wrong kind"},
        {"a host that plays without the relay", [](Crossing& t) {
             t.joined();
             CoordinatorPacket none;
             none.kind = CO_CANDIDATES;
             none.session = 5;
             t.from_coordinator(none);
         }, "the routers keep the two machines apart, and the host plays without the relay"},
        {"--no-relay", [](Crossing& t) {
             crossing_start_guest(t.setup(false), t.now);
             crossing_coordinator_connected(t.now);
             CoordinatorPacket j;
             j.kind = CO_JOINED;
             j.session = 5;
             j.observed = GUEST_LAN;
             t.from_coordinator(j);
             t.now += JOIN_WAIT_MS + 1;
         }, "the routers keep the two machines apart, and --no-relay leaves out the relay"},
    };
    for (const Case& c : cases) {
        c.run(*this);
        crossing_tick(now);
        std::string why;
        EXPECT_EQ(state(nullptr, nullptr, &why), CROSSING_FAILED) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        crossing_stop(now);
    }
}

TEST_F(Crossing, AHostListsItsGameAgainWithItsMappedPortAndPunchesTowardsEachGuest) {
    CrossingSetup s = setup(false);
    crossing_start_host(s, now);
    crossing_coordinator_connected(now);
    CoordinatorPacket listing = next_packet();
    ASSERT_EQ(listing.kind, CO_HOST);
    CoordinatorPacket hosted;
    hosted.kind = CO_HOSTED;
    memcpy(hosted.locator, "K7QZ2M", 7);
    hosted.observed = HOST_PUBLIC;
    from_coordinator(hosted);
    EXPECT_EQ(crossing_locator(), "K7QZ2M");
    crossing_port_mapped(HOST_PUBLIC, now);
    CoordinatorPacket again = next_packet();
    ASSERT_EQ(again.kind, CO_HOST);
    ASSERT_EQ(again.candidate_count, 2);
    EXPECT_EQ(again.candidates[1].kind, CANDIDATE_MAPPED);

    CoordinatorPacket guest;
    guest.kind = CO_GUEST;
    guest.session = 5;
    guest.token = 77;
    guest.candidate_count = 1;
    guest.candidates[0] = Candidate{CANDIDATE_PUBLIC, Endpoint{0xC633640C, 40000}, 0};
    from_coordinator(guest);
    std::vector<CrossingDatagram> sent = datagrams();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to.port, 40000);
    EXPECT_EQ(hand(Endpoint{0xC633640C, 40000}, punch(PUNCH_ANSWER)), CROSSING_TAKEN);
    EXPECT_EQ(crossing_way_of(Endpoint{0xC633640C, 40000}), WAY_MAPPED) << "in through the port the router mapped";

    // this host plays without the relay, and says so
    CoordinatorPacket relayed;
    relayed.kind = CO_CANDIDATES;
    relayed.session = 5;
    relayed.candidate_count = 1;
    relayed.candidates[0] = Candidate{CANDIDATE_RELAYED, GUEST_RELAYED, 0xC633640C};
    from_coordinator(relayed);
    CoordinatorPacket answer = next_packet();
    EXPECT_EQ(answer.kind, CO_CANDIDATES);
    EXPECT_EQ(answer.candidate_count, 0);
}

TEST(CoordinatorOption, NamesAnAddressOrANameWithItsPortOrNone) {
    struct Case {
        const char* text;
        bool ok;
        const char* name;
        int port;
    };
    const Case cases[] = {
        {"none", true, "", COORDINATOR_PORT},
        {"coordinator.example.org", true, "coordinator.example.org", COORDINATOR_PORT},
        {"198.51.100.1:7900", true, "198.51.100.1", 7900},
        {"198.51.100.1:0", false, "", 0},
        {"198.51.100.1:", false, "", 0},
        {"", false, "", 0},
        {"coordinator;rm -rf", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string name, error;
        int port = 0;
        EXPECT_EQ(parse_coordinator(c.text, name, port, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(port, c.port);
        } else {
            EXPECT_NE(error.find("NAME[:PORT]"), std::string::npos) << error;
        }
    }
}

}  // namespace
