// SPDX-License-Identifier: GPL-3.0-or-later
// The coordinator's rules, with its peers played by the test: a host lists a
// game and a guest is sent to it with both sides' candidates; candidates pass
// between the two of them only; relay credentials go only to machines in a
// game; one address's tries are limited a minute.
#include "coordinator/games.h"
#include "coordinator/relay_credentials.h"
#include <gtest/gtest.h>
#include <cstring>
#include <map>

namespace {

std::map<int, std::vector<CoordinatorPacket>> inbox;   // what each peer was sent
std::vector<int> dropped;
int64_t now_ms = 1000000;
int64_t test_clock() { return now_ms; }
int64_t test_unix() { return 1767225600; }

void capture(int peer, const std::vector<uint8_t>& bytes) {
    CoordinatorPacket p;
    ASSERT_TRUE(read_coordinator_packet(bytes.data(), bytes.size(), p)) << "the coordinator wrote a packet it cannot read";
    inbox[peer].push_back(p);
}
void note_drop(int peer) { dropped.push_back(peer); }

constexpr int HOST = 1, GUEST = 2, OTHER = 3;
const Endpoint HOST_AT{0xCB00710A, 7849};     // 203.0.113.10
const Endpoint GUEST_AT{0xC6336414, 40000};   // 198.51.100.20
const Endpoint OTHER_AT{0xC633641E, 40001};   // 198.51.100.30

class CoordinatorRules : public ::testing::Test {
protected:
    void SetUp() override {
        inbox.clear();
        dropped.clear();
        games_send = capture;
        games_drop = note_drop;
        games_clock_ms = test_clock;
        games_unix_seconds = test_unix;
        CoordinatorSetup setup;
        setup.id = 7;
        setup.max_peers = 32;
        setup.relay = Endpoint{0xC6336401, 3478};
        setup.relay_secret = "lab secret";
        games_start(setup);
        games_peer_connected(HOST, HOST_AT);
        games_peer_connected(GUEST, GUEST_AT);
        games_peer_connected(OTHER, OTHER_AT);
    }
    void TearDown() override { games_stop(); }

    void deliver(int peer, const CoordinatorPacket& p) {
        std::vector<uint8_t> bytes;
        write_coordinator_packet(p, bytes);
        games_received(peer, bytes.data(), bytes.size());
    }
    CoordinatorPacket last(int peer) {
        EXPECT_FALSE(inbox[peer].empty()) << "peer " << peer << " was sent nothing";
        return inbox[peer].empty() ? CoordinatorPacket{} : inbox[peer].back();
    }
    std::string list_game(int peer = HOST, const char* version = "1.0.0") {
        CoordinatorPacket host;
        host.kind = CO_HOST;
        snprintf(host.game_version, sizeof host.game_version, "%s", version);
        host.candidate_count = 1;
        host.candidates[0] = Candidate{CANDIDATE_LAN, Endpoint{0xC0A80102, 7849}, 0};
        deliver(peer, host);
        CoordinatorPacket answer = last(peer);
        EXPECT_EQ(answer.kind, CO_HOSTED);
        return answer.locator;
    }
    CoordinatorPacket join(int peer, const std::string& locator, const char* version = "1.0.0") {
        CoordinatorPacket j;
        j.kind = CO_JOIN;
        snprintf(j.locator, sizeof j.locator, "%s", locator.c_str());
        snprintf(j.game_version, sizeof j.game_version, "%s", version);
        j.candidate_count = 1;
        j.candidates[0] = Candidate{CANDIDATE_LAN, Endpoint{0xC0A80102, 7849}, 0};   // the same LAN address as the host's
        deliver(peer, j);
        return last(peer);
    }
};

TEST_F(CoordinatorRules, AGuestIsSentToTheGameWithTheHostsCandidatesAndTheHostLearnsTheGuests) {
    std::string locator = list_game();
    EXPECT_TRUE(valid_locator(locator.c_str()));
    EXPECT_EQ(endpoint_text(last(HOST).observed), "203.0.113.10:7849");

    CoordinatorPacket joined = join(GUEST, locator);
    ASSERT_EQ(joined.kind, CO_JOINED);
    EXPECT_EQ(endpoint_text(joined.observed), "198.51.100.20:40000");
    ASSERT_EQ(joined.candidate_count, 2);
    EXPECT_EQ(joined.candidates[0].kind, CANDIDATE_PUBLIC);
    EXPECT_EQ(endpoint_text(joined.candidates[0].endpoint), "203.0.113.10:7849");
    EXPECT_EQ(joined.candidates[1].kind, CANDIDATE_LAN);

    CoordinatorPacket guest = last(HOST);
    ASSERT_EQ(guest.kind, CO_GUEST);
    EXPECT_EQ(guest.session, joined.session);
    EXPECT_EQ(guest.token, joined.token);
    EXPECT_EQ(guest.candidates[0].kind, CANDIDATE_PUBLIC);
    EXPECT_EQ(endpoint_text(guest.candidates[0].endpoint), "198.51.100.20:40000");

    // a relay's candidates later pass from either side to the other, and to nobody else
    CoordinatorPacket more;
    more.kind = CO_CANDIDATES;
    more.session = joined.session;
    more.candidate_count = 1;
    more.candidates[0] = Candidate{CANDIDATE_RELAYED, Endpoint{0xC6336401, 50000}, GUEST_AT.address};
    deliver(GUEST, more);
    EXPECT_EQ(last(HOST).kind, CO_CANDIDATES);
    EXPECT_EQ(last(HOST).candidates[0].source, GUEST_AT.address);
    size_t host_had = inbox[HOST].size();
    deliver(HOST, more);
    EXPECT_EQ(last(GUEST).kind, CO_CANDIDATES);
    deliver(OTHER, more);
    EXPECT_EQ(last(OTHER).reason, CR_NOT_ALLOWED) << "a stranger who guessed the session";
    EXPECT_EQ(inbox[HOST].size(), host_had);
}

TEST_F(CoordinatorRules, RefusalsSayWhy) {
    std::string locator = list_game();
    EXPECT_EQ(join(GUEST, "ABCDEF").reason, CR_NO_GAME);
    EXPECT_EQ(join(GUEST, locator, "0.9.0").reason, CR_OTHER_VERSION);
    // a host that leaves takes its code with it
    games_peer_gone(HOST);
    EXPECT_EQ(join(GUEST, locator).reason, CR_NO_GAME);
}

TEST_F(CoordinatorRules, TenWrongCodesAMinuteStopAnAddressEvenWithTheRightOne) {
    std::string locator = list_game();
    for (int i = 0; i < MISSES_PER_MINUTE; i++) EXPECT_EQ(join(GUEST, "ABCDEF").reason, CR_NO_GAME);
    EXPECT_EQ(join(GUEST, locator).reason, CR_TOO_MANY);
    EXPECT_EQ(join(OTHER, locator).kind, CO_JOINED) << "another address is not held back";
    now_ms += 60000;
    EXPECT_EQ(join(GUEST, locator).kind, CO_JOINED) << "a minute forgives";
}

TEST_F(CoordinatorRules, OneAddressListsAFewGamesAtOnceAndAHostListingAgainKeepsItsCode) {
    std::string first = list_game();
    EXPECT_EQ(list_game(), first) << "listing again updates the candidates";
    for (int peer = 4; peer < 4 + GAMES_PER_ADDRESS - 1; peer++) {
        games_peer_connected(peer, HOST_AT);
        list_game(peer);
    }
    const int one_more = 4 + GAMES_PER_ADDRESS;
    games_peer_connected(one_more, HOST_AT);
    CoordinatorPacket host;
    host.kind = CO_HOST;
    deliver(one_more, host);
    EXPECT_EQ(last(one_more).reason, CR_TOO_MANY);
    EXPECT_EQ(games_counts().games, (size_t)GAMES_PER_ADDRESS);
}

TEST_F(CoordinatorRules, RelayCredentialsGoOnlyToMachinesInAGameAndOpenWithTheSecret) {
    CoordinatorPacket ask;
    ask.kind = CO_RELAY_ASK;
    deliver(GUEST, ask);
    EXPECT_EQ(last(GUEST).reason, CR_NOT_ALLOWED);
    std::string locator = list_game();
    join(GUEST, locator);
    now_ms += RELAY_ASK_GAP_MS;
    deliver(GUEST, ask);
    CoordinatorPacket relay = last(GUEST);
    ASSERT_EQ(relay.kind, CO_RELAY);
    EXPECT_EQ(std::string(relay.user), std::to_string(test_unix() + 86400) + ":velmora");
    EXPECT_EQ(std::string(relay.password), relay_password("lab secret", relay.user));
    EXPECT_EQ(endpoint_text(relay.relay), "198.51.100.1:3478");
    deliver(GUEST, ask);
    EXPECT_EQ(last(GUEST).reason, CR_TOO_MANY) << "asked again at once";
}

TEST_F(CoordinatorRules, WhatDoesNotReadPutsItsSenderOutAndAnotherProtocolIsToldSo) {
    const uint8_t garbage[] = {CO_JOIN, COORDINATOR_PROTOCOL, 'x'};
    games_received(GUEST, garbage, sizeof garbage);
    EXPECT_EQ(last(GUEST).reason, CR_MALFORMED);
    const uint8_t newer[] = {CO_HOST, COORDINATOR_PROTOCOL + 1, 1, 2, 3};
    games_received(OTHER, newer, sizeof newer);
    EXPECT_EQ(last(OTHER).reason, CR_OTHER_PROTOCOL);
    EXPECT_EQ(dropped, (std::vector<int>{GUEST, OTHER}));
}

TEST_F(CoordinatorRules, AMachineNeitherHostingNorJoinedIsLetGoAfterAMinute) {
    list_game();
    now_ms += 61000;
    games_tick();
    EXPECT_EQ(dropped, (std::vector<int>{GUEST, OTHER}));
}

}  // namespace
