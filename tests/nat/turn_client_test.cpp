// SPDX-License-Identifier: GPL-3.0-or-later
// The relay client against a relay played by the test: credentials asked for
// and given, answers that count only with the right integrity, requests sent
// again and given up on, a stale nonce, peers' datagrams unwrapped.
#include "net/stun.h"
#include "net/turn_client.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

const Endpoint RELAY{0xC6336401, 3478};           // 198.51.100.1
const Endpoint PEER{0xCB00710A, 40000};           // 203.0.113.10
// The fixture derives the long-term key from these with realm "lab", the realm challenge() hands
// out.
const std::string USER = "1767225600:velmora", PASSWORD = "cGFzc3dvcmQ=";

class RelayClient : public ::testing::Test {
protected:
    // Datagrams the client wants sent collect in t.outbox; the relay's replies are fed back
    // through turn_receive.
    TurnAllocation t;
    int64_t now = 1000;
    std::vector<uint8_t> key = stun_long_term_key(USER, "lab", PASSWORD);

    // The last datagram the client left for the relay, read.
    StunMessage sent(std::vector<uint8_t>* bytes = nullptr) {
        StunMessage m;
        EXPECT_FALSE(t.outbox.empty());
        if (t.outbox.empty()) return m;
        last_sent = t.outbox.back();
        EXPECT_TRUE(read_stun(last_sent.data(), last_sent.size(), m));
        if (bytes) *bytes = last_sent;
        return m;
    }
    // Replies to a request with the same method and transaction, extra attributes from add,
    // integrity under sign if given and always a fingerprint, delivered as from RELAY; returns
    // turn_receive's verdict and discards any peer data outputs.
    int answer(const StunMessage& to, int klass, void (*add)(std::vector<uint8_t>&), const std::vector<uint8_t>* sign) {
        std::vector<uint8_t> out;
        stun_begin(out, to.method, klass, to.transaction);
        if (add) add(out);
        if (sign) stun_add_integrity(out, sign->data(), sign->size());
        stun_add_fingerprint(out);
        Endpoint peer;
        const uint8_t* data;
        size_t size;
        return turn_receive(t, RELAY, out.data(), out.size(), now, peer, data, size);
    }
    static void challenge(std::vector<uint8_t>& out) {
        // Under STUN's error-code layout, class 4 and number 1 make 401, the challenge carrying
        // realm and nonce.
        const uint8_t code[4] = {0, 0, 4, 1};
        stun_add_bytes(out, ATTR_ERROR_CODE, code, 4);
        stun_add_text(out, ATTR_REALM, "lab");
        stun_add_text(out, ATTR_NONCE, "nonce-1");
    }
    static void allocated(std::vector<uint8_t>& out) {
        stun_add_xor_address(out, ATTR_XOR_RELAYED_ADDRESS, Endpoint{RELAY.address, 50000});
        stun_add_xor_address(out, ATTR_XOR_MAPPED_ADDRESS, Endpoint{0xCB000714, 7849});
        // A lifetime of 600 seconds, so the client renews after 300000 ms.
        stun_add_u32(out, ATTR_LIFETIME, 600);
    }
    // Drives the two-step allocation: an unsigned Allocate, a 401 with realm and nonce, a signed
    // Allocate checked under key, then a success signed with key; start false lets a test call
    // turn_start itself first.
    void allocate(bool start = true) {
        if (start) turn_start(t, RELAY, USER, PASSWORD, now);
        StunMessage first = sent();
        ASSERT_EQ(first.method, TURN_ALLOCATE);
        EXPECT_TRUE(first.username.empty()) << "the first Allocate goes without credentials";
        EXPECT_EQ(answer(first, STUN_ERROR, challenge, nullptr), TURN_HANDLED);
        StunMessage second = sent();
        ASSERT_EQ(second.method, TURN_ALLOCATE);
        EXPECT_EQ(second.username, USER);
        EXPECT_EQ(second.realm, "lab");
        EXPECT_EQ(second.nonce, "nonce-1");
        // last_sent holds the second Allocate's exact bytes, stored by the sent() just above.
        EXPECT_TRUE(stun_integrity_ok(last_sent.data(), last_sent.size(), second, key.data(), key.size()));
        EXPECT_EQ(answer(second, STUN_SUCCESS, allocated, &key), TURN_HANDLED);
        ASSERT_EQ(t.phase, TURN_READY);
    }
    std::vector<uint8_t> last_sent;
};

TEST_F(RelayClient, AllocatesWithTheRealmAndNonceTheRelayGivesAndThenSendsWhatWasAskedMeanwhile) {
    turn_start(t, RELAY, USER, PASSWORD, now);
    // A permission asked for before the allocation adds nothing to the outbox beyond the first
    // Allocate.
    turn_permit(t, PEER.address, now);
    EXPECT_EQ(t.outbox.size(), 1u) << "a permission waits for the allocation";
    allocate(false);
    EXPECT_EQ(endpoint_text(t.relayed), "198.51.100.1:50000");
    EXPECT_EQ(endpoint_text(t.mapped), "203.0.7.20:7849");
    // Once allocated, the held permission request goes out for the peer's address.
    StunMessage permission = sent();
    EXPECT_EQ(permission.method, TURN_CREATE_PERMISSION);
    EXPECT_EQ(permission.peer.address, PEER.address);
}

TEST_F(RelayClient, AnAnswerWithoutTheRightIntegrityIsPassedOver) {
    turn_start(t, RELAY, USER, PASSWORD, now);
    answer(sent(), STUN_ERROR, challenge, nullptr);
    StunMessage second = sent();
    std::vector<uint8_t> wrong = stun_long_term_key(USER, "lab", "guessed");
    // A success signed with a key from another password, or unsigned, is not the client's; the
    // phase stays allocating and the rightly signed answer still completes it.
    EXPECT_EQ(answer(second, STUN_SUCCESS, allocated, &wrong), TURN_NOT_OURS);
    EXPECT_EQ(answer(second, STUN_SUCCESS, allocated, nullptr), TURN_NOT_OURS);
    EXPECT_EQ(t.phase, TURN_ALLOCATING);
    EXPECT_EQ(answer(second, STUN_SUCCESS, allocated, &key), TURN_HANDLED);
    EXPECT_EQ(t.phase, TURN_READY);
}

TEST_F(RelayClient, CredentialsRefusedOrARelayThatNeverAnswersEndTheAllocationWithAReason) {
    turn_start(t, RELAY, USER, PASSWORD, now);
    answer(sent(), STUN_ERROR, challenge, nullptr);
    // A second 401, to the signed request, ends the allocation rather than starting another round.
    answer(sent(), STUN_ERROR, challenge, nullptr);   // the same 401 for the signed request
    EXPECT_EQ(t.phase, TURN_FAILED);
    EXPECT_NE(t.failure.find("credentials"), std::string::npos) << t.failure;

    turn_start(t, RELAY, USER, PASSWORD, now);
    StunMessage first = sent();
    size_t sends = 1;
    // Resends wait 500, 1000, 2000 and 4000 ms, doubling each time; one millisecond earlier
    // nothing is resent.
    for (int64_t wait : {500, 1000, 2000, 4000}) {
        now += wait - 1;
        turn_tick(t, now);
        EXPECT_EQ(t.outbox.size(), sends) << "not yet at " << wait;
        now += 1;
        turn_tick(t, now);
        EXPECT_EQ(t.outbox.size(), ++sends) << "sent again after " << wait;
        StunMessage again = sent();
        EXPECT_EQ(memcmp(again.transaction, first.transaction, TRANSACTION_BYTES), 0) << "with the same transaction";
    }
    // After the fourth resend, 8000 ms more without an answer ends the allocation.
    now += 8000;
    turn_tick(t, now);
    EXPECT_EQ(t.phase, TURN_FAILED);
    EXPECT_EQ(t.failure, "the relay did not answer");
}

TEST_F(RelayClient, AStaleNonceIsTakenAndTheRequestSentOnceMore) {
    allocate();
    now += 300000;
    turn_tick(t, now);
    StunMessage refresh = sent();
    ASSERT_EQ(refresh.method, TURN_REFRESH) << "renewed at half its life";
    // Error code 4 and 38 make 438, a stale nonce; the client resends the Refresh with the new
    // nonce and stays ready.
    answer(refresh, STUN_ERROR, [](std::vector<uint8_t>& out) {
        const uint8_t code[4] = {0, 0, 4, 38};
        stun_add_bytes(out, ATTR_ERROR_CODE, code, 4);
        stun_add_text(out, ATTR_REALM, "lab");
        stun_add_text(out, ATTR_NONCE, "nonce-2");
    }, nullptr);
    StunMessage again = sent();
    EXPECT_EQ(again.method, TURN_REFRESH);
    EXPECT_EQ(again.nonce, "nonce-2");
    EXPECT_EQ(t.phase, TURN_READY);
}

TEST_F(RelayClient, PeersDatagramsAreUnwrappedFromDataIndicationsAndBoundChannelsOnlyFromTheRelay) {
    allocate();
    const uint8_t payload[] = {'p', 'u', 'n', 'c', 'h'};
    std::vector<uint8_t> indication;
    // An indication is not matched to any request, so an all-zero transaction serves.
    const uint8_t none[TRANSACTION_BYTES] = {};
    stun_begin(indication, TURN_DATA, STUN_INDICATION, none);
    stun_add_xor_address(indication, ATTR_XOR_PEER_ADDRESS, PEER);
    stun_add_bytes(indication, ATTR_DATA, payload, sizeof payload);
    Endpoint peer;
    const uint8_t* data;
    size_t size;
    ASSERT_EQ(turn_receive(t, RELAY, indication.data(), indication.size(), now, peer, data, size), TURN_PEER_DATA);
    EXPECT_EQ(endpoint_text(peer), endpoint_text(PEER));
    EXPECT_EQ(std::string((const char*)data, size), "punch");
    EXPECT_EQ(turn_receive(t, PEER, indication.data(), indication.size(), now, peer, data, size), TURN_NOT_OURS)
        << "the same bytes from anyone but the relay";

    turn_bind(t, PEER, now);
    StunMessage bind = sent();
    ASSERT_EQ(bind.method, TURN_CHANNEL_BIND);
    std::vector<uint8_t> frame;
    // The frame is written on the channel the bind asked for; it is taken as peer data once the
    // signed success has arrived.
    write_channel_data(frame, bind.channel, payload, sizeof payload);
    answer(bind, STUN_SUCCESS, nullptr, &key);
    ASSERT_EQ(turn_receive(t, RELAY, frame.data(), frame.size(), now, peer, data, size), TURN_PEER_DATA);
    EXPECT_EQ(endpoint_text(peer), endpoint_text(PEER));
    // A channel one past the bound one is unknown to the client, so its frame is not ours.
    write_channel_data(frame, bind.channel + 1, payload, sizeof payload);
    EXPECT_EQ(turn_receive(t, RELAY, frame.data(), frame.size(), now, peer, data, size), TURN_NOT_OURS);
}

}  // namespace
