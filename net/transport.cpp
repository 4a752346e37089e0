// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/transport.h"
#include "net/datagrams.h"
#include "net/join_code.h"
#include <enet/enet.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

constexpr int CHANNELS = 2;            // 0 reliable and ordered, 1 unreliable
constexpr int SILENCE_MS = 5000;       // a peer that answers nothing for this long is gone
// The door: a connection ENet has begun but the game has not yet let in (a
// handshake under way, or a newcomer that has not said who it is) is a guest
// at the door. One address may have only a few of them at once, and a
// handshake not finished in a few seconds is forgotten, so unanswered
// connection requests cannot hold every peer place.
constexpr int AT_DOOR_PER_ADDRESS = 8;
constexpr int HANDSHAKE_MS = 3000;
constexpr int DOOR_REPORT_MS = 5000;   // the host tells of turned-away requests at most this often

static ENetHost* net_host;
static ENetAddress host_address;   // a client's host
static bool enet_ready;
static bool hosting;
static ENetPacket* held_packet;        // the last received packet, freed at the next poll
static size_t receive_most;            // the largest packet a peer may send here

// What the transport knows of each peer besides ENet's own record.
struct PeerNote {
    int64_t since_ms;        // when it was first seen in a state other than disconnected; 0 none
    bool trusted;            // let in by the game
    bool oversized;          // it sent a packet above receive_most: it goes out at the next poll
};
static PeerNote notes[MAX_PEERS];

static struct {
    long turned_away, cut_short;
    uint32_t last_ip;
    int64_t since_ms;
} door;

// What the game's socket hears that is not ENet's (a LAN query) goes to the
// one place that tells datagrams apart; an answer leaves by the same socket.
static void send_on_socket(void* host, uint32_t ip, uint16_t port, const uint8_t* bytes, size_t size) {
    ENetAddress to{ip, port};
    ENetBuffer buffer{(void*)bytes, size};
    enet_socket_send(((ENetHost*)host)->socket, &to, &buffer, 1);
}

static bool start_enet(std::string& error) {
    if (!enet_ready && enet_initialize() != 0) {
        error = "the network library cannot start";
        return false;
    }
    enet_ready = true;
    return true;
}

static bool at_the_door(const ENetPeer& p) {
    if (p.state == ENET_PEER_STATE_CONNECTED) return !notes[&p - net_host->peers].trusted;
    return p.state >= ENET_PEER_STATE_CONNECTING && p.state <= ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

static bool handshaking(const ENetPeer& p) {
    return p.state >= ENET_PEER_STATE_CONNECTING && p.state <= ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

// A request for a new connection: let ENet take it (0) or drop it (1). A
// client never takes one; a host takes it while the address has room at the
// door, making room by forgetting its oldest handshake when every place is held.
static int screen_connect_request(ENetHost* host) {
    if (!hosting) return 1;
    const ENetAddress& from = host->receivedAddress;
    int at_door = 0;
    ENetPeer* free_peer = nullptr;
    ENetPeer* oldest = nullptr;
    for (size_t i = 0; i < host->peerCount; i++) {
        ENetPeer& p = host->peers[i];
        if (p.state == ENET_PEER_STATE_DISCONNECTED) {
            if (!free_peer) free_peer = &p;
            continue;
        }
        // (a request repeated by a machine at the door counts against its
        // address too: ENet would take one of another connection number as
        // a new peer)
        if (p.address.host == from.host && at_the_door(p)) at_door++;
        if (handshaking(p) && (!oldest || notes[i].since_ms < notes[oldest - host->peers].since_ms)) oldest = &p;
    }
    if (at_door >= AT_DOOR_PER_ADDRESS || (!free_peer && !oldest)) {
        door.turned_away++;
        door.last_ip = from.host;
        return 1;
    }
    if (!free_peer) {
        enet_peer_reset(oldest);
        notes[oldest - host->peers] = PeerNote{};
        door.cut_short++;
    }
    return 0;
}

// The size of the packet a data command belongs to, 0 for other commands;
// `command_bytes` gets the command's length with its data.
static size_t packet_size_of(const ENetProtocol& command, size_t& command_bytes) {
    size_t fixed = enet_protocol_command_size(command.header.command);
    command_bytes = fixed;
    switch (command.header.command & ENET_PROTOCOL_COMMAND_MASK) {
    case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
        command_bytes += ntohs(command.sendReliable.dataLength);
        return ntohs(command.sendReliable.dataLength);
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        command_bytes += ntohs(command.sendUnreliable.dataLength);
        return ntohs(command.sendUnreliable.dataLength);
    case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        command_bytes += ntohs(command.sendUnsequenced.dataLength);
        return ntohs(command.sendUnsequenced.dataLength);
    case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
        command_bytes += ntohs(command.sendFragment.dataLength);
        return ntohl(command.sendFragment.totalLength);
    default:
        return 0;
    }
}

// A datagram of a known peer: dropped, and the peer marked to go, when it
// carries (a piece of) a packet larger than any the game sends here, before
// ENet gathers a byte of it.
static int screen_peer_datagram(ENetHost* host, int peer_id, int session, size_t header_bytes) {
    if (peer_id >= (int)host->peerCount) return 0;
    ENetPeer& p = host->peers[peer_id];
    // only what ENet itself would take as the peer's (a forged datagram never puts anyone out)
    if (p.state == ENET_PEER_STATE_DISCONNECTED || p.state == ENET_PEER_STATE_ZOMBIE ||
        p.address.host != host->receivedAddress.host || p.address.port != host->receivedAddress.port ||
        (p.outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID && session != p.incomingSessionID))
        return 0;
    const uint8_t* bytes = host->receivedData;
    size_t size = host->receivedDataLength, at = header_bytes;
    while (at + sizeof(ENetProtocolCommandHeader) <= size) {
        const ENetProtocol& command = *(const ENetProtocol*)(bytes + at);
        size_t fixed = enet_protocol_command_size(command.header.command);
        if (fixed == 0 || at + fixed > size) break;
        size_t command_bytes = 0;
        if (packet_size_of(command, command_bytes) > receive_most) {
            notes[peer_id].oversized = true;
            return 1;
        }
        at += command_bytes;
    }
    return 0;
}

// Every datagram that reaches the socket passes here before ENet reads it:
// the game's own datagrams (a LAN query) go to the one place that tells them
// apart; ENet's are screened for the door and for oversized packets.
static int ENET_CALLBACK screen_datagram(ENetHost* host, ENetEvent*) {
    if (take_datagram(host->receivedData, host->receivedDataLength, host->receivedAddress.host,
                      host->receivedAddress.port, DatagramReply{send_on_socket, host}))
        return 1;
    if (host->receivedDataLength < 2) return 0;   // ENet drops it
    const uint8_t* bytes = host->receivedData;
    int field = (bytes[0] << 8) | bytes[1];
    int session = (field & ENET_PROTOCOL_HEADER_SESSION_MASK) >> ENET_PROTOCOL_HEADER_SESSION_SHIFT;
    int peer_id = field & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (peer_id == ENET_PROTOCOL_MAXIMUM_PEER_ID) return screen_connect_request(host);
    size_t header_bytes = field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? sizeof(ENetProtocolHeader) : 2;
    return screen_peer_datagram(host, peer_id, session, header_bytes);
}

static bool make_host(const ENetAddress* address, size_t peers, size_t receive_limit) {
    net_host = enet_host_create(address, peers, CHANNELS, 0, 0);
    if (!net_host) return false;
    for (PeerNote& n : notes) n = PeerNote{};
    door = {};
    door.since_ms = clock_ms();
    receive_most = receive_limit;
    // ENet's own bound, both ways: the largest packet of the game (the welcome)
    net_host->maximumPacketSize = LARGEST_PACKET;
    net_host->intercept = screen_datagram;
    return true;
}

bool transport_open_host(int port, std::string& error) {
    if (!start_enet(error)) return false;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = (enet_uint16)port;
    hosting = true;
    if (!make_host(&address, MAX_PEERS, LARGEST_PACKET_TO_HOST)) {
        error = "cannot open UDP port " + std::to_string(port) + " (in use, or not allowed)";
        return false;
    }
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
    hosting = false;
    if (!make_host(nullptr, 1, LARGEST_PACKET)) {
        error = "cannot open a UDP socket";
        return false;
    }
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

// Handshakes that take too long are forgotten; a peer that came or went
// starts a fresh note.
static void tend_peers() {
    int64_t now = clock_ms();
    for (size_t i = 0; i < net_host->peerCount && i < (size_t)MAX_PEERS; i++) {
        ENetPeer& p = net_host->peers[i];
        PeerNote& n = notes[i];
        if (p.state == ENET_PEER_STATE_DISCONNECTED) {
            n = PeerNote{};
        } else if (n.since_ms == 0) {
            n.since_ms = now;
        } else if (hosting && handshaking(p) && now - n.since_ms > HANDSHAKE_MS) {
            enet_peer_reset(&p);
            n = PeerNote{};
            door.cut_short++;
        }
    }
}

bool transport_poll(TransportEvent& out, int wait_ms) {
    out = TransportEvent{TRANSPORT_NONE, -1, nullptr, 0};
    if (held_packet) enet_packet_destroy(held_packet);
    held_packet = nullptr;
    if (!net_host) return false;
    tend_peers();
    for (int i = 0; i < MAX_PEERS && (size_t)i < net_host->peerCount; i++)
        if (notes[i].oversized) {
            notes[i].oversized = false;
            if (net_host->peers[i].state == ENET_PEER_STATE_DISCONNECTED) continue;
            out.kind = TRANSPORT_OVERSIZED;
            out.peer = i;
            return true;
        }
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
    if (peer < MAX_PEERS) notes[peer] = PeerNote{};
}

void transport_trust(int peer) {
    if (peer_of(peer) && peer < MAX_PEERS) notes[peer].trusted = true;
}

bool transport_door_report(std::string& line) {
    int64_t now = clock_ms();
    if (now - door.since_ms < DOOR_REPORT_MS) return false;
    bool any = door.turned_away > 0 || door.cut_short > 0;
    if (any) {
        char address[INET_ADDRSTRLEN] = "?";
        in_addr a{};
        a.s_addr = door.last_ip;
        inet_ntop(AF_INET, &a, address, sizeof address);
        line = "too many connection requests at once: turned away " + std::to_string(door.turned_away) +
               (door.turned_away > 0 ? std::string(" (the last from ") + address + ")" : std::string()) +
               ", forgot " + std::to_string(door.cut_short) + " unfinished in the last " +
               std::to_string((now - door.since_ms + 500) / 1000) + " s";
    }
    door.turned_away = door.cut_short = 0;
    door.since_ms = now;
    return any;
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
