// SPDX-License-Identifier: GPL-3.0-or-later
// Two homes behind routers of the kinds players have: punching gets through
// cone routers and carrier-grade NAT and not through a symmetric one; the
// relay carries what punching cannot, with credentials made from its secret,
// and turns away credentials that have run out or were not made from it.
#include "coordinator/relay_credentials.h"
#include "lab_test.h"
#include "lab_sockets.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <ctime>

namespace {

using LabRouters = LabTest;

// One side of a punch: a socket on `port`, its public address from the
// relay's STUN answer, then punching towards the address the test passes in.
void punch_side(FILE* in, FILE* out, int port) {
    int s = lab_udp_socket(port);
    Endpoint mapped = mapped_by_relay(s);
    fprintf(out, "mapped %s\n", endpoint_text(mapped).c_str());
    char line[128];
    if (!fgets(line, sizeof line, in)) return;
    fprintf(out, "%s\n", punch_towards(s, endpoint_of(line)).c_str());
}

TEST_F(LabRouters, PunchingGetsThroughConeRoutersAndCarrierNatButNotASymmetricRouter) {
    struct Case {
        const char* name;
        std::vector<int> homes;
        bool reached;
    };
    const Case cases[] = {
        {"cone-cone", {HOME_CONE, HOME_CONE}, true},
        {"cone-cgnat", {HOME_CONE, HOME_CGNAT}, true},
        {"cgnat-cgnat", {HOME_CGNAT, HOME_CGNAT}, true},
        {"symmetric-cone", {HOME_SYMMETRIC, HOME_CONE}, false},
        {"symmetric-symmetric", {HOME_SYMMETRIC, HOME_SYMMETRIC}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(build(std::string("punch-") + c.name, c.homes, true));
        // the host keeps the game's port; a guest takes any
        LabChild host = lab_spawn(lab.homes[0].host, [](FILE* in, FILE* out) { punch_side(in, out, 7849); });
        LabChild guest = lab_spawn(lab.homes[1].host, [](FILE* in, FILE* out) { punch_side(in, out, 0); });
        std::string host_mapped = lab_read_line(host, 30), guest_mapped = lab_read_line(guest, 30);
        ASSERT_EQ(host_mapped.rfind("mapped " + lab.homes[0].public_address + ":", 0), 0u) << host_mapped;
        ASSERT_EQ(guest_mapped.rfind("mapped " + lab.homes[1].public_address + ":", 0), 0u) << guest_mapped;
        lab_write_line(host, guest_mapped.substr(7));
        lab_write_line(guest, host_mapped.substr(7));
        std::string host_result = lab_read_line(host, 30), guest_result = lab_read_line(guest, 30);
        if (c.reached) {
            EXPECT_EQ(host_result.rfind("reached 2 " + lab.homes[1].public_address + ":", 0), 0u) << host_result;
            EXPECT_EQ(guest_result, "reached 2 " + host_mapped.substr(7)) << "the host answers from its own mapped port";
        } else {
            EXPECT_EQ(host_result, "unreached");
            EXPECT_EQ(guest_result, "unreached");
        }
        EXPECT_TRUE(lab_finish(host, 10));
        EXPECT_TRUE(lab_finish(guest, 10));
    }
}

// One side of relayed play: an allocation, then datagrams sent plain to the
// other side's relayed address and taken, unwrapped, from its own; a channel
// is bound to the other side once it is heard from. "carried N framed M".
void relay_side(FILE* in, FILE* out, const std::string& user, const std::string& password) {
    int s = lab_udp_socket(0);
    TurnAllocation t;
    std::string why;
    if (!allocate(s, t, user, password, why)) {
        fprintf(out, "failed %s\n", why.c_str());
        return;
    }
    fprintf(out, "relayed %s mapped %s\n", endpoint_text(t.relayed).c_str(), endpoint_text(t.mapped).c_str());
    char relayed[64], mapped[64];
    if (fscanf(in, "%63s %63s", relayed, mapped) != 2) return;
    Endpoint other_relayed = endpoint_of(relayed), other_mapped = endpoint_of(mapped);
    int64_t now = lab_clock_ms(), until = now + 20000, next = now;
    turn_permit(t, other_mapped.address, now);
    int carried = 0, framed = 0;
    // once this side has what it needs it goes on sending a while, for the other's sake
    int64_t enough_at = -1;
    while (now < until && (enough_at < 0 || now < enough_at + 1000)) {
        if (framed >= 5 && enough_at < 0) enough_at = now;
        if (now >= next) {
            uint8_t punch[PUNCH_BYTES];
            write_punch(PunchDatagram{PUNCH_ASK, 1, 42, t.relayed}, punch);
            send_to(s, other_relayed, punch, sizeof punch);
            next = now + 50;
        }
        flush(s, t);
        uint8_t buffer[1500];
        Endpoint from, peer;
        const uint8_t* data;
        size_t size;
        size_t n = receive_from(s, buffer, sizeof buffer, from, 10);
        now = lab_clock_ms();
        PunchDatagram d;
        if (n && turn_receive(t, from, buffer, n, now, peer, data, size) == TURN_PEER_DATA && read_punch(data, size, d) &&
            d.relayed.address == other_relayed.address && d.relayed.port == other_relayed.port) {
            carried++;
            if ((buffer[0] & 0xC0) == 0x40) framed++;
            // the other side's port on the relay's far side is learnt here, not from any STUN answer
            turn_bind(t, peer, now);
        }
        turn_tick(t, now);
    }
    fprintf(out, "carried %d framed %d\n", carried, std::min(framed, 5));
    turn_stop(t, now);
    flush(s, t);
}

TEST_F(LabRouters, TheRelayCarriesDatagramsBetweenTwoSymmetricRouters) {
    ASSERT_NO_FATAL_FAILURE(build("relay", {HOME_SYMMETRIC, HOME_SYMMETRIC}, true));
    std::string user, password;
    make_relay_credentials(lab.relay_secret, time(nullptr), 600, user, password);
    auto side = [user, password](FILE* in, FILE* out) { relay_side(in, out, user, password); };
    LabChild a = lab_spawn(lab.homes[0].host, side), b = lab_spawn(lab.homes[1].host, side);
    std::string a_said = lab_read_line(a, 30), b_said = lab_read_line(b, 30);
    ASSERT_EQ(a_said.rfind("relayed 198.51.100.1:", 0), 0u) << a_said;
    ASSERT_EQ(b_said.rfind("relayed 198.51.100.1:", 0), 0u) << b_said;
    EXPECT_NE(a_said.find(" mapped " + lab.homes[0].public_address + ":"), std::string::npos) << a_said;
    // "relayed R mapped M" -> "R M"
    auto addresses = [](const std::string& said) {
        char relayed[64] = "", mapped[64] = "";
        sscanf(said.c_str(), "relayed %63s mapped %63s", relayed, mapped);
        return std::string(relayed) + " " + mapped;
    };
    lab_write_line(a, addresses(b_said));
    lab_write_line(b, addresses(a_said));
    for (LabChild* c : {&a, &b}) {
        std::string result = lab_read_line(*c, 40);
        int carried = 0, framed = 0;
        ASSERT_EQ(sscanf(result.c_str(), "carried %d framed %d", &carried, &framed), 2) << result;
        EXPECT_EQ(framed, 5) << "after the first datagram, the bound channel frames them in four bytes";
        EXPECT_TRUE(lab_finish(*c, 10));
    }
}

TEST_F(LabRouters, TheRelayTurnsAwayCredentialsThatRanOutOrWereNotMadeFromItsSecret) {
    ASSERT_NO_FATAL_FAILURE(build("relay-refusals", {HOME_CONE}, true));
    struct Case {
        const char* name;
        std::string secret;
        int64_t made;   // the credential runs out 60 s after this
    };
    const Case cases[] = {
        {"ran out a minute ago", lab.relay_secret, (int64_t)time(nullptr) - 120},
        {"another secret", lab.relay_secret + "x", (int64_t)time(nullptr)},
    };
    for (const Case& c : cases) {
        std::string user, password;
        make_relay_credentials(c.secret, c.made, 60, user, password);
        LabChild child = lab_spawn(lab.homes[0].host, [user, password](FILE* in, FILE* out) {
            relay_side(in, out, user, password);
        });
        EXPECT_EQ(lab_read_line(child, 30), "failed the relay refused this machine's credentials (expired, or not the relay's)")
            << c.name;
        EXPECT_TRUE(lab_finish(child, 10));
    }
}

}  // namespace
