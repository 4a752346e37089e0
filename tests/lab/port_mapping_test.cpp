// SPDX-License-Identifier: GPL-3.0-or-later
// The host's port mapping against a NAT-PMP responder of the test's own in
// its router's namespace (a real router daemon refuses the lab's addresses):
// the port is mapped and reaches the host from outside, the short lease is
// renewed, and stopping gives it back. Without any responder, and behind a
// router whose own address is not public, it refuses with both ways' reasons.
// UPnP is seen refusing only: no UPnP router answers in the lab.
#include "lab_test.h"
#include "lab_sockets.h"
#include "net/port_mapping.h"
#include "test_support.h"
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// RFC 6886's two requests: the router's public address, and a UDP mapping
// (lifetime 0 takes it away). A mapping is a DNAT rule in the router's
// `mapped` chain. Each mapping request is reported: "map INTERNAL EXTERNAL LIFETIME".
void natpmp_responder(FILE* in, FILE* out, const std::string& outside) {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(5351);
    inet_pton(AF_INET, "192.168.1.1", &at.sin_addr);
    if (bind(s, (sockaddr*)&at, sizeof at) != 0) {
        fputs("cannot bind\n", out);
        return;
    }
    fputs("ready\n", out);
    in_addr outside_address{};
    inet_pton(AF_INET, outside.c_str(), &outside_address);
    for (;;) {
        pollfd p[2] = {{s, POLLIN, 0}, {fileno(in), POLLIN, 0}};
        poll(p, 2, -1);
        if (p[1].revents) return;   // the test is done with it
        uint8_t q[64];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t n = recvfrom(s, q, sizeof q, 0, (sockaddr*)&from, &length);
        uint8_t a[16] = {0};
        size_t answer_size = 0;
        uint32_t epoch = htonl(100);
        if (n == 2 && q[0] == 0 && q[1] == 0) {
            a[1] = 128;
            memcpy(a + 4, &epoch, 4);
            memcpy(a + 8, &outside_address, 4);
            answer_size = 12;
        } else if (n == 12 && q[0] == 0 && q[1] == 1) {
            uint16_t internal = (uint16_t)(q[4] << 8 | q[5]), external = (uint16_t)(q[6] << 8 | q[7]);
            uint32_t lifetime = (uint32_t)q[8] << 24 | q[9] << 16 | q[10] << 8 | q[11];
            if (lifetime == 0) external = 0;
            else if (external == 0) external = internal;
            char host[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
            std::string rules = "nft flush chain ip lab mapped";
            if (lifetime) rules += " && nft add rule ip lab mapped iifname wan udp dport " + std::to_string(external) +
                                   " dnat to " + host + ":" + std::to_string(internal);
            system(rules.c_str());
            a[1] = 129;
            memcpy(a + 4, &epoch, 4);
            a[8] = q[4];
            a[9] = q[5];
            a[10] = (uint8_t)(external >> 8);
            a[11] = (uint8_t)external;
            memcpy(a + 12, q + 8, 4);
            answer_size = 16;
            fprintf(out, "map %u %u %u\n", internal, external, lifetime);
        }
        if (answer_size) sendto(s, a, answer_size, 0, (sockaddr*)&from, length);
    }
}

// The game's side: UDP port 7849 bound, its mapping asked for with a lease of
// four seconds; says "mapped ADDRESS:PORT" or "refused WHY", then whether a
// datagram from outside reached it, then (told to stop) "stopped" and
// whether one still does.
void mapping_host(FILE* in, FILE* out) {
    int s = lab_udp_socket(7849);
    port_mapping_start(7849, 4);
    PortMapping m = port_mapping_now();
    for (int i = 0; i < 200 && m.state == MAPPING_TRYING; i++) {
        usleep(50000);
        m = port_mapping_now();
    }
    if (m.state != MAPPING_MAPPED) {
        fprintf(out, "refused %s\n", m.why.c_str());
        port_mapping_stop();
        return;
    }
    fprintf(out, "mapped %s by %s\n", endpoint_text(m.external).c_str(), m.method == METHOD_NATPMP ? "NAT-PMP" : "UPnP");
    uint8_t buffer[64];
    Endpoint from;
    fputs(receive_from(s, buffer, sizeof buffer, from, 10000) ? "heard\n" : "silent\n", out);
    char line[32];
    if (!fgets(line, sizeof line, in)) return;
    port_mapping_stop();
    fputs("stopped\n", out);
    while (receive_from(s, buffer, sizeof buffer, from, 0)) {
    }
    fputs(receive_from(s, buffer, sizeof buffer, from, 2000) ? "heard\n" : "silent\n", out);
}

// From the public network: a datagram to `to` every 100 ms for `seconds`.
LabChild knock(const std::string& pub, const std::string& to, double seconds) {
    return lab_spawn(pub, [to, seconds](FILE*, FILE*) {
        int s = lab_udp_socket(0);
        const uint8_t knock[] = {'k'};
        for (int i = 0; i < seconds * 10; i++) {
            send_to(s, endpoint_of(to), knock, 1);
            usleep(100000);
        }
    });
}

using LabPortMapping = LabTest;

TEST_F(LabPortMapping, NatPmpMapsTheGamesPortRenewsItsLeaseAndGivesItBackOnStop) {
    ASSERT_NO_FATAL_FAILURE(build("natpmp", {HOME_CONE}, false));
    std::string outside = lab.homes[0].public_address;
    LabChild router = lab_spawn(lab.homes[0].router, [outside](FILE* in, FILE* out) { natpmp_responder(in, out, outside); });
    ASSERT_EQ(lab_read_line(router, 30), "ready");
    LabChild host = lab_spawn(lab.homes[0].host, mapping_host);
    ASSERT_EQ(lab_read_line(host, 30), "mapped " + outside + ":7849 by NAT-PMP");
    EXPECT_EQ(lab_read_line(router, 10), "map 7849 7849 4");
    LabChild outsider = knock(lab.pub, outside + ":7849", 5);
    EXPECT_EQ(lab_read_line(host, 15), "heard") << "a datagram from outside reaches the host through the mapping";
    EXPECT_EQ(lab_read_line(router, 10), "map 7849 7849 4") << "renewed at half the lease";
    lab_finish(outsider, 10);

    lab_write_line(host, "stop");
    EXPECT_EQ(lab_read_line(host, 15), "stopped");
    std::string last = lab_read_line(router, 10);
    while (last == "map 7849 7849 4") last = lab_read_line(router, 10);   // renewals meanwhile
    EXPECT_EQ(last, "map 7849 0 0") << "given back with a lifetime of 0";
    outsider = knock(lab.pub, outside + ":7849", 3);
    EXPECT_EQ(lab_read_line(host, 15), "silent");
    lab_finish(outsider, 10);
    EXPECT_TRUE(lab_finish(host, 10));
    lab_finish(router, 10);
}

TEST_F(LabPortMapping, RefusesWithEachWaysReasonWhenNoRouterMapsOrItsAddressIsNotPublic) {
    ASSERT_NO_FATAL_FAILURE(build("mapping-refused", {HOME_CONE, HOME_CGNAT}, false));
    LabChild alone = lab_spawn(lab.homes[0].host, mapping_host);
    EXPECT_EQ(lab_read_line(alone, 30), "refused NAT-PMP: the router does not speak it; UPnP: no router answered");
    EXPECT_TRUE(lab_finish(alone, 10));

    // behind carrier-grade NAT the home router's own outside address is 100.64.2.2
    LabChild router = lab_spawn(lab.homes[1].router, [](FILE* in, FILE* out) { natpmp_responder(in, out, "100.64.2.2"); });
    ASSERT_EQ(lab_read_line(router, 30), "ready");
    LabChild behind = lab_spawn(lab.homes[1].host, mapping_host);
    EXPECT_EQ(lab_read_line(behind, 30),
              "refused NAT-PMP: the router's own address is not public (another NAT lies beyond it); UPnP: no router answered");
    EXPECT_TRUE(lab_finish(behind, 10));
    lab_finish(router, 10);
}

}  // namespace
