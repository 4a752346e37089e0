// SPDX-License-Identifier: GPL-3.0-or-later
// velmora-coordinator: the program's loop. ENet on one UDP port, the shared
// table's messages beside it, the rules in games.cpp; SIGTERM or SIGINT takes
// this coordinator's games off the table and ends it.
#include "coordinator/games.h"
#include "coordinator/options.h"
#include "coordinator/secret_file.h"
#include "coordinator/shared_table.h"
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <enet/enet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/random.h>

namespace {

// Set as the host's maximumPacketSize, so ENet refuses any incoming packet above 1024 bytes before
// games_received sees it.
constexpr size_t MOST_PACKET_BYTES = 1024;         // the largest packet of ours is far smaller
constexpr size_t MOST_WAITING_BYTES = 16 * 1024;
// Set as ENet's duplicatePeers: how many peers may connect from one IP address at once.
constexpr size_t PEERS_PER_ADDRESS = 128;          // a carrier's NAT may put many players behind one address
constexpr int WAKE_MS = 10;

// Written by the signal handler and read by the main loop, hence volatile sig_atomic_t.
volatile sig_atomic_t stop_asked;
ENetHost* host;

// Only sets the flag; the loop notices it within about WAKE_MS, and games_stop runs there, outside
// the handler.
void on_stop_signal(int) { stop_asked = 1; }

// Returns without sending when the index is out of range or the peer is not connected, so games
// may send to a peer that has just left. Packets go reliably on channel 0; when enet_peer_send
// fails, the packet was not queued and is destroyed here so it does not leak.
void send_to_peer(int peer, const std::vector<uint8_t>& bytes) {
    if (peer < 0 || (size_t)peer >= host->peerCount) return;
    ENetPeer* p = &host->peers[peer];
    if (p->state != ENET_PEER_STATE_CONNECTED) return;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet && enet_peer_send(p, 0, packet) != 0) enet_packet_destroy(packet);
}

// disconnect_later lets the peer's queued packets leave before it is disconnected, as games_drop
// promises.
void drop_peer(int peer) {
    if (peer >= 0 && (size_t)peer < host->peerCount) enet_peer_disconnect_later(&host->peers[peer], 0);
}

// Takes only the first IPv4 result, in host byte order as Endpoint addresses are kept here; false
// when the name does not resolve.
bool resolve_ipv4(const std::string& name, uint32_t& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    address = ntohl(((sockaddr_in*)found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}

// Prints the reason and gives 1, which main returns as its exit status.
int fail(const std::string& line) {
    fprintf(stderr, "velmora-coordinator: %s\n", line.c_str());
    return 1;
}

// Drains every pending event with a timeout of 0, since the waiting is done by poll in the loop. A
// peer's number is its index in host->peers, the same index send_to_peer and drop_peer take.
void serve_events() {
    ENetEvent event;
    while (enet_host_service(host, &event, 0) > 0) {
        int peer = (int)(event.peer - host->peers);
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            games_peer_connected(peer, Endpoint{ntohl(event.peer->address.host), event.peer->address.port});
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            games_received(peer, event.packet->data, event.packet->dataLength);
            // The received packet belongs to this loop and is destroyed once games_received
            // returns, so its bytes must not be kept past the call.
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            games_peer_gone(peer);
            break;
        default:
            break;
        }
    }
}

}  // namespace

// Exits with 2 on a bad command line, 1 when setup fails, and 0 after a stop signal.
int main(int argc, char** argv) {
    CoordinatorOptions options;
    std::string error;
    if (!parse_coordinator_options(argc, argv, options, error)) {
        fprintf(stderr, "velmora-coordinator: %s\n%s", error.c_str(), COORDINATOR_USAGE);
        return 2;
    }
    if (options.help) {
        fputs(COORDINATOR_USAGE, stdout);
        return 0;
    }
    if (options.version) {
        printf("velmora-coordinator %s\n", VELMORA_VERSION);
        return 0;
    }

    CoordinatorSetup setup;
    setup.max_games = options.max_games;
    setup.max_peers = options.max_peers;
    setup.credential_life = options.credential_life;
    setup.verbose = options.verbose;
    // Without a relay host, setup.relay keeps address 0 and no secret file is read.
    if (!options.relay_host.empty()) {
        if (!resolve_ipv4(options.relay_host, setup.relay.address)) return fail("cannot find the relay '" + options.relay_host + "'");
        setup.relay.port = (uint16_t)options.relay_port;
        if (!usable_endpoint(setup.relay)) return fail("the relay '" + options.relay_host + "' has no address players can reach");
        if (!read_secret_file(options.relay_secret_file, setup.relay_secret, error)) return fail(error);
    }
    // Retries until getrandom fills all 8 bytes of the id that tells this coordinator apart from
    // others sharing the table.
    while (getrandom(&setup.id, sizeof setup.id, 0) != sizeof setup.id) {
    }
    if (!table_open(options, setup.id, error)) return fail(error);

    if (enet_initialize() != 0) return fail("the network library cannot start");
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = (enet_uint16)options.port;
    // inet_pton writes the address in network order straight into address.host, the order ENet
    // expects.
    if (!options.bind.empty() && inet_pton(AF_INET, options.bind.c_str(), &address.host) != 1)
        return fail("'" + options.bind + "' is not an IPv4 address");
    // One channel and no bandwidth limits (0 means unlimited).
    host = enet_host_create(&address, (size_t)options.max_peers, 1, 0, 0);
    if (!host) return fail("cannot open UDP port " + std::to_string(options.port) + " (in use, or not allowed)");
    host->maximumPacketSize = MOST_PACKET_BYTES;
    host->maximumWaitingData = MOST_WAITING_BYTES;
    host->duplicatePeers = PEERS_PER_ADDRESS;
    ENetAddress bound{};
    // The port actually bound, which differs from options.port when port 0 lets the system choose.
    enet_socket_get_address(host->socket, &bound);

    // The send and drop hooks are set before games_start runs.
    games_send = send_to_peer;
    games_drop = drop_peer;
    games_start(setup);
    // A write to a closed connection then fails with an error instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGTERM, on_stop_signal);
    signal(SIGINT, on_stop_signal);
    std::string relay_text = setup.relay.address ? endpoint_text(setup.relay) : "none";
    std::string table_text = table_shared() ? "Redis at " + options.redis_host + ":" + std::to_string(options.redis_port)
                                            : "memory";
    printf("velmora-coordinator: listening on UDP port %u; table: %s; relay: %s\n", bound.port, table_text.c_str(),
           relay_text.c_str());
    fflush(stdout);

    int64_t last_tick = games_clock_ms();
    while (!stop_asked) {
        // Also watches the table's descriptor when it has one (a negative descriptor leaves only
        // the socket); WAKE_MS caps each wait so ticks and the stop flag are checked often.
        pollfd waits[2] = {{host->socket, POLLIN, 0}, {table_wait_descriptor(), POLLIN, 0}};
        poll(waits, waits[1].fd >= 0 ? 2 : 1, WAKE_MS);
        serve_events();
        std::string message;
        while (table_receive(message)) games_message(message);
        // Sends what games queued during this pass now, rather than at the next service call.
        enet_host_flush(host);
        int64_t now = games_clock_ms();
        // last_tick is set to now rather than advanced by 1000, so a slow pass delays later ticks
        // instead of running several in a row.
        if (now - last_tick >= 1000) {
            last_tick = now;
            games_tick();
            table_tick(now);
        }
    }

    // Listings come off the table, and the packets this sends are flushed, before the host is
    // destroyed and the table closed.
    games_stop();
    enet_host_flush(host);
    enet_host_destroy(host);
    enet_deinitialize();
    table_close();
    // Wipes the relay secret's bytes before the process ends.
    explicit_bzero(setup.relay_secret.data(), setup.relay_secret.size());
    printf("velmora-coordinator: stopped\n");
    return 0;
}
