// SPDX-License-Identifier: GPL-3.0-or-later
// Punches: the datagram reads back and refuses anything else; punching goes
// to every candidate in rounds, answers the other side, passes over what is
// not of its session, prefers the nearer way and stops in time.
#include "net/punch.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

const Endpoint LAN{0xC0A80102, 7849};        // 192.168.1.2
const Endpoint PUBLIC{0xC633640B, 7849};     // 198.51.100.11
const Endpoint ELSEWHERE{0xC633640B, 40312}; // the other router's port for this pair, named by nobody

// A written punch is read back field by field, then single bytes of it are changed, and each
// change must make read_punch refuse it.
TEST(Punch, TheDatagramReadsBackAndAnythingElseIsPassedOver) {
    PunchDatagram d{PUNCH_ASK, 0xA1B2C3D4, 0x0102030405060708ull, Endpoint{0xC6336401, 50000}};
    uint8_t bytes[PUNCH_BYTES];
    write_punch(d, bytes);
    PunchDatagram back;
    ASSERT_TRUE(read_punch(bytes, sizeof bytes, back));
    EXPECT_EQ(back.kind, PUNCH_ASK);
    EXPECT_EQ(back.session, d.session);
    EXPECT_EQ(back.token, d.token);
    EXPECT_EQ(endpoint_text(back.relayed), "198.51.100.1:50000");
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {{"magic", 0, 'X'},       {"another datagram of ours", 4, 'Q'}, {"version", 5, 2},
                          {"kind", 6, 3},          {"relay family", 19, 6},             {"relay address 0", 20, 0}};
    for (const Case& c : cases) {
        uint8_t bent[PUNCH_BYTES];
        memcpy(bent, bytes, sizeof bent);
        bent[c.at] = c.value;
        // For the relay-address case all four bytes from offset 20 are zeroed, not just one, so
        // the relayed address reads as zero.
        if (c.at == 20) memset(bent + 20, 0, 4);
        EXPECT_FALSE(read_punch(bent, sizeof bent, back)) << c.what;
    }
    // One byte fewer than PUNCH_BYTES is refused.
    EXPECT_FALSE(read_punch(bytes, sizeof bytes - 1, back)) << "short";
    // A session of 0 is refused even though write_punch writes it.
    d.session = 0;
    write_punch(d, bytes);
    EXPECT_FALSE(read_punch(bytes, sizeof bytes, back)) << "session 0";
}

class Punching_ : public ::testing::Test {
protected:
    Punching p;
    int64_t now = 5000;
    // Public candidate first, then LAN; the outbox order checked below follows this order.
    const Candidate candidates[2] = {{CANDIDATE_PUBLIC, PUBLIC, 0}, {CANDIDATE_LAN, LAN, 0}};
    void start() { punch_start(p, 77, 99, candidates, 2, now); }
    // Session 77 and token 99 are the ones start() gives punch_start, so by default these
    // datagrams belong to the session; the relayed endpoint is left empty.
    PunchDatagram from_other_side(int kind, uint64_t token = 99) { return PunchDatagram{kind, 77, token, {}}; }
};

TEST_F(Punching_, GoesToEveryCandidateEachRoundUntilItsTimeIsUp) {
    start();
    ASSERT_EQ(p.outbox.size(), 2u);
    EXPECT_EQ(endpoint_text(p.outbox[0].to), endpoint_text(PUBLIC));
    EXPECT_EQ(endpoint_text(p.outbox[1].to), endpoint_text(LAN));
    // One millisecond short of PUNCH_GAP_MS no new round goes out; at the gap a second round adds
    // one datagram per candidate.
    punch_tick(p, now + PUNCH_GAP_MS - 1);
    EXPECT_EQ(p.outbox.size(), 2u);
    punch_tick(p, now + PUNCH_GAP_MS);
    EXPECT_EQ(p.outbox.size(), 4u);
    p.outbox.clear();
    // At PUNCH_TIME_MS nothing more is sent and punching is done with no way reached.
    punch_tick(p, now + PUNCH_TIME_MS);
    EXPECT_TRUE(p.outbox.empty());
    EXPECT_TRUE(punch_done(p, now + PUNCH_TIME_MS));
    EXPECT_FALSE(p.reached);
}

TEST_F(Punching_, AnswersTheOtherSideTakesTheNearestWayAndStopsSoonAfter) {
    start();
    p.outbox.clear();
    // An ask with token 98 is not of this session: no answer is queued and nothing is marked
    // reached.
    EXPECT_FALSE(punch_receive(p, ELSEWHERE, from_other_side(PUNCH_ASK, 98), now)) << "another token";
    EXPECT_TRUE(p.outbox.empty());
    EXPECT_FALSE(p.reached);

    // An ask from an endpoint that is not one of the candidates is still answered there, and that
    // endpoint is recorded as the public way reached.
    ASSERT_TRUE(punch_receive(p, ELSEWHERE, from_other_side(PUNCH_ASK), now));
    ASSERT_EQ(p.outbox.size(), 1u) << "an ask is answered where it came from";
    EXPECT_EQ(endpoint_text(p.outbox[0].to), endpoint_text(ELSEWHERE));
    PunchDatagram answer;
    ASSERT_TRUE(read_punch(p.outbox[0].bytes, PUNCH_BYTES, answer));
    EXPECT_EQ(answer.kind, PUNCH_ANSWER);
    EXPECT_TRUE(p.reached);
    EXPECT_EQ(p.reached_kind, CANDIDATE_PUBLIC);
    EXPECT_EQ(endpoint_text(p.reached_at), endpoint_text(ELSEWHERE));

    p.outbox.clear();
    // An answer from the LAN candidate replaces the public way, and a later public answer does not
    // take it back.
    punch_receive(p, LAN, from_other_side(PUNCH_ANSWER), now + 10);
    EXPECT_TRUE(p.outbox.empty()) << "an answer is not answered";
    EXPECT_EQ(p.reached_kind, CANDIDATE_LAN) << "the same network is nearer";
    punch_receive(p, PUBLIC, from_other_side(PUNCH_ANSWER), now + 20);
    EXPECT_EQ(p.reached_kind, CANDIDATE_LAN) << "and stays so";
    // Once a way is reached, punching is not done 100 ms later but is by 600 ms.
    EXPECT_FALSE(punch_done(p, now + 100));
    EXPECT_TRUE(punch_done(p, now + 600));
}

TEST_F(Punching_, ARelaysCandidatesAddedLaterArePunchedForAWhileMore) {
    start();
    // Time is already up for the first two candidates when the relay's is added.
    now += PUNCH_TIME_MS;
    EXPECT_TRUE(punch_done(p, now));
    const Candidate relayed{CANDIDATE_RELAYED, Endpoint{0xC6336401, 50000}, 0xC633640B};
    p.outbox.clear();
    // punch_add reopens punching and sends a round at once to all three candidates.
    punch_add(p, &relayed, 1, now);
    EXPECT_FALSE(punch_done(p, now));
    EXPECT_EQ(p.outbox.size(), 3u) << "every candidate again, the relay's among them";
    // The answer carries the other side's relayed endpoint with port 50001, which is kept as
    // peer_relayed.
    ASSERT_TRUE(punch_receive(p, relayed.endpoint, PunchDatagram{PUNCH_ANSWER, 77, 99, Endpoint{0xC6336401, 50001}}, now));
    EXPECT_EQ(p.reached_kind, CANDIDATE_RELAYED);
    EXPECT_EQ(endpoint_text(p.peer_relayed), "198.51.100.1:50001");
}

}  // namespace
