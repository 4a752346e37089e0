// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/transport.h"
#include "net/datagrams.h"
#include <enet/enet.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

constexpr int CHANNELS = 2;            // 0 reliable and ordered, 1 unreliable
constexpr int SILENCE_MS = 5000;       // a peer that answers nothing for this long is gone

static ENetHost* net_host;
static ENetAddress host_address;   // a client's host
static bool enet_ready;
static ENetPacket* held_packet;        // the last received packet, freed at the next poll

// What the game's socket hears that is not ENet's (a LAN query) goes to the
// one place that tells datagrams apart; an answer leaves by the same socket.
static void send_on_socket(void* host, uint32_t ip, uint16_t port, const uint8_t* bytes, size_t size) {
    ENetAddress to{ip, port};
    ENetBuffer buffer{(void*)bytes, size};
    enet_socket_send(((ENetHost*)host)->socket, &to, &buffer, 1);
}

static int ENET_CALLBACK intercept_foreign(ENetHost* host, ENetEvent*) {
    return take_datagram(host->receivedData, host->receivedDataLength, host->receivedAddress.host,
                         host->receivedAddress.port, DatagramReply{send_on_socket, host})
               ? 1
               : 0;
}

static bool start_enet(std::string& error) {
    if (!enet_ready && enet_initialize() != 0) {
        error = "the network library cannot start";
        return false;
    }
    enet_ready = true;
    return true;
}

bool transport_open_host(int port, std::string& error) {
    if (!start_enet(error)) return false;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = (enet_uint16)port;
    net_host = enet_host_create(&address, MAX_PEERS, CHANNELS, 0, 0);
    if (!net_host) {
        error = "cannot open UDP port " + std::to_string(port) + " (in use, or not allowed)";
        return false;
    }
    net_host->intercept = intercept_foreign;
    return true;
}

bool transport_open_client(const std::string& name, int port, std::string& error) {
    if (!start_enet(error)) return false;
    ENetAddress address{};
    if (enet_address_set_host(&address, name.c_str()) != 0) {
        error = "cannot find the address '" + name + "'";
        return false;
    }
    address.port = (enet_uint16)port;
    host_address = address;
    net_host = enet_host_create(nullptr, 1, CHANNELS, 0, 0);
    if (!net_host) {
        error = "cannot open a UDP socket";
        return false;
    }
    net_host->intercept = intercept_foreign;
    return true;
}

void transport_connect() {
    if (!net_host) return;
    // a failed start reads as a connection that never answers
    if (ENetPeer* peer = enet_host_connect(net_host, &host_address, CHANNELS, 0))
        enet_peer_timeout(peer, 0, SILENCE_MS, SILENCE_MS);
}

void transport_close() {
    if (held_packet) enet_packet_destroy(held_packet);
    held_packet = nullptr;
    if (net_host) {
        enet_host_flush(net_host);
        enet_host_destroy(net_host);
    }
    net_host = nullptr;
    if (enet_ready) enet_deinitialize();
    enet_ready = false;
}

static ENetPeer* peer_of(int peer) {
    if (!net_host || peer < 0 || (size_t)peer >= net_host->peerCount) return nullptr;
    return &net_host->peers[peer];
}

bool transport_poll(TransportEvent& out, int wait_ms) {
    out = TransportEvent{TRANSPORT_NONE, -1, nullptr, 0};
    if (held_packet) enet_packet_destroy(held_packet);
    held_packet = nullptr;
    if (!net_host) return false;
    ENetEvent event;
    // a failing socket reads as nothing more: the silence rule ends the game
    if (enet_host_service(net_host, &event, (enet_uint32)(wait_ms > 0 ? wait_ms : 0)) <= 0) return false;
    out.peer = (int)(event.peer - net_host->peers);
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        enet_peer_timeout(event.peer, 0, SILENCE_MS, SILENCE_MS);
        out.kind = TRANSPORT_CONNECTED;
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        held_packet = event.packet;
        out.kind = TRANSPORT_RECEIVED;
        out.data = event.packet->data;
        out.size = event.packet->dataLength;
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        out.kind = TRANSPORT_DISCONNECTED;
        break;
    default:
        break;
    }
    return true;
}

void transport_send(int peer, bool reliable, const uint8_t* data, size_t size) {
    ENetPeer* p = peer_of(peer);
    if (!p || p->state != ENET_PEER_STATE_CONNECTED) return;
    ENetPacket* packet = enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    if (packet && enet_peer_send(p, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
}

void transport_flush() {
    if (net_host) enet_host_flush(net_host);
}

void transport_disconnect(int peer) {
    if (ENetPeer* p = peer_of(peer)) enet_peer_disconnect_later(p, 0);
}

void transport_drop(int peer) {
    ENetPeer* p = peer_of(peer);
    if (!p) return;
    // a word that it is gone, then the peer is forgotten
    enet_peer_disconnect_now(p, 0);
}

int transport_round_trip_ms(int peer) {
    ENetPeer* p = peer_of(peer);
    return p ? (int)p->roundTripTime : 0;
}

uint32_t transport_peer_ip(int peer) {
    ENetPeer* p = peer_of(peer);
    return p ? p->address.host : 0;
}

std::string transport_peer_text(int peer) {
    ENetPeer* p = peer_of(peer);
    if (!p) return "?";
    char text[INET_ADDRSTRLEN] = "?";
    in_addr a{};
    a.s_addr = p->address.host;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return std::string(text) + ":" + std::to_string(p->address.port);
}

int transport_bound_port() { return net_host ? (int)net_host->address.port : 0; }
