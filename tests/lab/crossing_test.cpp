// SPDX-License-Identifier: GPL-3.0-or-later
// Crossing routers with ENet, in the lab: a host and a guest (each an ENet
// host on its game socket, the coordinator one of its peers, punches and the
// relay's datagrams caught by ENet's intercept) find each other by the code
// and exchange a reliable packet, punched where the routers allow and relayed
// where they do not; two coordinators over one Redis serve the same code;
// and --no-relay between symmetric routers fails with its reason.
#include "lab_test.h"
#include "lab_sockets.h"
#include "test_support.h"
#include "net/crossing.h"
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

namespace {

Endpoint from_enet(const ENetAddress& a) { return Endpoint{ntohl(a.host), a.port}; }
ENetAddress to_enet(const Endpoint& e) { return ENetAddress{htonl(e.address), e.port}; }

// Punches and the relay's datagrams; what comes through the relay is handed
// on to ENet as from the sender's relayed address.
int ENET_CALLBACK intercept(ENetHost* host, ENetEvent*) {
    Endpoint enet_from;
    const uint8_t* data;
    size_t size;
    switch (crossing_datagram(from_enet(host->receivedAddress), host->receivedData, host->receivedDataLength,
                              lab_clock_ms(), enet_from, data, size)) {
    case CROSSING_TAKEN: return 1;
    case CROSSING_FOR_ENET:
        host->receivedAddress = to_enet(enet_from);
        host->receivedData = const_cast<uint8_t*>(data);
        host->receivedDataLength = size;
        return 0;
    default: return 0;
    }
}

// Sends what crossing routers left to send.
void pump(ENetHost* host, ENetPeer* coordinator) {
    crossing_tick(lab_clock_ms());
    std::vector<uint8_t> bytes;
    while (crossing_next_packet(bytes))
        if (coordinator && coordinator->state == ENET_PEER_STATE_CONNECTED)
            enet_peer_send(coordinator, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    CrossingDatagram d;
    while (crossing_next_datagram(d)) {
        ENetAddress to = to_enet(d.to);
        ENetBuffer buffer{d.bytes.data(), d.bytes.size()};
        enet_socket_send(host->socket, &to, &buffer, 1);
    }
}

// One machine's loop: the coordinator's events to crossing routers, the game's
// own to `game`. Ends when `game` says so or after `seconds`.
void serve(ENetHost* host, ENetPeer* coordinator, double seconds, const std::function<bool(ENetEvent&)>& game) {
    int64_t until = lab_clock_ms() + (int64_t)(seconds * 1000);
    while (lab_clock_ms() < until) {
        ENetEvent e;
        while (enet_host_service(host, &e, 5) > 0) {
            if (e.peer == coordinator) {
                if (e.type == ENET_EVENT_TYPE_CONNECT) crossing_coordinator_connected(lab_clock_ms());
                if (e.type == ENET_EVENT_TYPE_DISCONNECT) crossing_coordinator_lost(lab_clock_ms());
                if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                    crossing_coordinator_packet(e.packet->data, e.packet->dataLength, lab_clock_ms());
                    enet_packet_destroy(e.packet);
                }
                continue;
            }
            bool done = game(e);
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
            if (done) return;
        }
        if (!game(e = ENetEvent{})) pump(host, coordinator);
        else return;
    }
}

ENetPeer* connect_coordinator(ENetHost* host, int port) {
    ENetAddress at{};
    enet_address_set_host(&at, LAB_SERVICES);
    at.port = (enet_uint16)port;
    return enet_host_connect(host, &at, 1, 0);
}

CrossingSetup setup_of(int game_port, bool relay) {
    CrossingSetup s;
    s.game_version = "lab";
    s.own = {endpoint_of(std::string(LAB_HOST) + ":" + std::to_string(game_port))};
    s.relay = relay;
    return s;
}

// The host: says "code LOCATOR", then "guest WAY" for the guest that gets
// in, answers its ping, and stays until told to go.
void lab_host(FILE* in, FILE* out, int coordinator_port) {
    enet_initialize();
    ENetAddress any{ENET_HOST_ANY, 7849};
    ENetHost* host = enet_host_create(&any, 4, 1, 0, 0);
    host->intercept = intercept;
    crossing_start_host(setup_of(7849, true), lab_clock_ms());
    ENetPeer* coordinator = connect_coordinator(host, coordinator_port);
    bool told = false;
    serve(host, coordinator, 60, [&](ENetEvent& e) {
        if (!told && !crossing_locator().empty()) {
            fprintf(out, "code %s\n", crossing_locator().c_str());
            told = true;
        }
        if (e.type == ENET_EVENT_TYPE_CONNECT)
            fprintf(out, "guest %s\n", way_name(crossing_way_of(from_enet(e.peer->address))));
        if (e.type == ENET_EVENT_TYPE_RECEIVE)
            enet_peer_send(e.peer, 0, enet_packet_create("pong", 4, ENET_PACKET_FLAG_RELIABLE));
        pollfd p{fileno(in), POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    });
    crossing_stop(lab_clock_ms());
    pump(host, nullptr);
    enet_host_destroy(host);
}

// The guest: finds the game by `locator`, connects the way found, sends a
// ping; "played WAY" once the pong is back, or "failed WHY".
void lab_guest(FILE*, FILE* out, int coordinator_port, const std::string& locator, bool relay) {
    enet_initialize();
    ENetHost* host = enet_host_create(nullptr, 2, 1, 0, 0);
    host->intercept = intercept;
    CrossingSetup s = setup_of(host->address.port, relay);
    s.locator = locator;
    crossing_start_guest(s, lab_clock_ms());
    ENetPeer* coordinator = connect_coordinator(host, coordinator_port);
    ENetPeer* game = nullptr;
    int way = 0;
    std::string result = "failed no answer in time";
    serve(host, coordinator, 45, [&](ENetEvent& e) {
        Endpoint at;
        std::string why;
        int state = crossing_guest_state(at, way, why);
        if (state == CROSSING_FAILED) {
            result = "failed " + why;
            return true;
        }
        if (state == CROSSING_FOUND && !game) {
            ENetAddress to = to_enet(at);
            game = enet_host_connect(host, &to, 1, 0);
        }
        if (e.type == ENET_EVENT_TYPE_CONNECT && e.peer == game)
            enet_peer_send(game, 0, enet_packet_create("ping", 4, ENET_PACKET_FLAG_RELIABLE));
        if (e.type == ENET_EVENT_TYPE_RECEIVE && e.peer == game && e.packet->dataLength == 4) {
            result = std::string("played ") + way_name(way);
            return true;
        }
        return false;
    });
    fprintf(out, "%s\n", result.c_str());
    if (game) enet_peer_disconnect_now(game, 0);
    crossing_stop(lab_clock_ms());
    pump(host, nullptr);
    enet_host_destroy(host);
}

using LabCrossing = LabTest;

TEST_F(LabCrossing, HostAndGuestFindEachOtherByTheCodePunchedOrRelayedAsTheirRoutersAllow) {
    struct Case {
        const char* name;
        std::vector<int> homes;
        bool redis;        // the guest asks a second coordinator sharing the first one's Redis
        bool relay;        // the guest's --no-relay when false
        std::string guest_says, host_says;
    };
    const Case cases[] = {
        {"cone-cone", {HOME_CONE, HOME_CONE}, false, true, "played punched", "guest punched"},
        {"cone-cgnat", {HOME_CONE, HOME_CGNAT}, false, true, "played punched", "guest punched"},
        {"symmetric-cone", {HOME_CONE, HOME_SYMMETRIC}, false, true, "played relayed", "guest relayed"},
        {"symmetric-symmetric", {HOME_SYMMETRIC, HOME_SYMMETRIC}, false, true, "played relayed", "guest relayed"},
        {"two-coordinators", {HOME_CONE, HOME_CGNAT}, true, true, "played punched", "guest punched"},
        {"no-relay", {HOME_SYMMETRIC, HOME_SYMMETRIC}, false, false,
         "failed the routers keep the two machines apart, and --no-relay leaves out the relay", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(build(std::string("crossing-") + c.name, c.homes, true));
        std::string error, secret = lab.dir + "/relay-secret";
        write_file(secret, lab.relay_secret + "\n");
        chmod(secret.c_str(), 0600);
        std::vector<std::string> args = {"--relay", std::string(LAB_SERVICES), "--relay-secret-file", secret};
        if (c.redis) {
            ASSERT_TRUE(lab_start_redis(lab, error)) << error;
            args.insert(args.end(), {"--redis", std::string(LAB_SERVICES)});
        }
        ASSERT_TRUE(lab_start_coordinator(lab, 7850, args, error)) << error;
        if (c.redis) {
            ASSERT_TRUE(lab_start_coordinator(lab, 7851, args, error)) << error;
        }
        LabChild host = lab_spawn(lab.homes[0].host, [](FILE* in, FILE* out) { lab_host(in, out, 7850); });
        std::string code = lab_read_line(host, 30);
        ASSERT_EQ(code.rfind("code ", 0), 0u) << code;
        std::string locator = code.substr(5);
        int guest_port = c.redis ? 7851 : 7850;
        bool relay = c.relay;
        LabChild guest = lab_spawn(lab.homes[1].host, [=](FILE* in, FILE* out) { lab_guest(in, out, guest_port, locator, relay); });
        EXPECT_EQ(lab_read_line(guest, 60), c.guest_says);
        if (!c.host_says.empty()) {
            EXPECT_EQ(lab_read_line(host, 10), c.host_says);
        }
        EXPECT_TRUE(lab_finish(guest, 20));
        lab_write_line(host, "go");
        EXPECT_TRUE(lab_finish(host, 20));
    }
}

}  // namespace
