// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab_sockets.h"
#include "lab.h"
#include "net/stun.h"
#include <arpa/inet.h>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Milliseconds from the monotonic clock, so the punching and relay timers fed with it never jump
// when the wall clock is set.
int64_t lab_clock_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

Endpoint endpoint_of(const std::string& text) {
    unsigned a, b, c, d, port;
    if (sscanf(text.c_str(), "%u.%u.%u.%u:%u", &a, &b, &c, &d, &port) != 5) return Endpoint{};
    return Endpoint{a << 24 | b << 16 | c << 8 | d, (uint16_t)port};
}

Endpoint relay_endpoint() { return endpoint_of(std::string(LAB_SERVICES) + ":" + std::to_string(LAB_RELAY_PORT)); }

// The zeroed address leaves sin_addr at INADDR_ANY, and port 0 lets the kernel pick a free port.
int lab_udp_socket(int port) {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    if (s >= 0 && bind(s, (sockaddr*)&a, sizeof a) == 0) return s;
    if (s >= 0) close(s);
    return -1;
}

// Endpoints are kept in host byte order, so both parts are converted here.
void send_to(int socket, Endpoint to, const uint8_t* bytes, size_t size) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(to.port);
    a.sin_addr.s_addr = htonl(to.address);
    sendto(socket, bytes, size, 0, (sockaddr*)&a, sizeof a);
}

// Polls before receiving so the call returns after `wait_ms` instead of blocking. A timeout, an
// error or an empty datagram all return 0, and `from` is then left as it was.
size_t receive_from(int socket, uint8_t* buffer, size_t size, Endpoint& from, int wait_ms) {
    pollfd p{socket, POLLIN, 0};
    if (poll(&p, 1, wait_ms) != 1) return 0;
    sockaddr_in a{};
    socklen_t length = sizeof a;
    ssize_t n = recvfrom(socket, buffer, size, 0, (sockaddr*)&a, &length);
    if (n <= 0) return 0;
    from = Endpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
    return (size_t)n;
}

// Sends up to 20 Binding requests with the same transaction id, each waiting 250 ms, so about five
// seconds at most. The first success reply carrying a mapped address is taken.
Endpoint mapped_by_relay(int socket) {
    uint8_t transaction[TRANSACTION_BYTES] = {7, 7, 7};
    std::vector<uint8_t> request;
    stun_begin(request, STUN_BINDING, STUN_REQUEST, transaction);
    stun_add_fingerprint(request);
    for (int i = 0; i < 20; i++) {
        send_to(socket, relay_endpoint(), request.data(), request.size());
        uint8_t reply[1500];
        Endpoint from;
        size_t n = receive_from(socket, reply, sizeof reply, from, 250);
        StunMessage m;
        if (n && read_stun(reply, n, m) && m.klass == STUN_SUCCESS && m.has_mapped) return m.mapped;
    }
    return Endpoint{};
}

// Each turn sends what the punching queued, then waits at most 10 ms for a datagram, then ticks
// the timers. The send after the loop makes sure whatever the final tick queued still goes out.
std::string punch_towards(int socket, Endpoint peer) {
    Punching p;
    Candidate c{CANDIDATE_PUBLIC, peer, 0};
    int64_t now = lab_clock_ms();
    punch_start(p, 1, 42, &c, 1, now);
    while (!punch_done(p, now)) {
        for (const PunchSend& s : p.outbox) send_to(socket, s.to, s.bytes, PUNCH_BYTES);
        p.outbox.clear();
        uint8_t buffer[1500];
        Endpoint from;
        size_t n = receive_from(socket, buffer, sizeof buffer, from, 10);
        PunchDatagram d;
        now = lab_clock_ms();
        if (n && read_punch(buffer, n, d)) punch_receive(p, from, d, now);
        punch_tick(p, now);
    }
    for (const PunchSend& s : p.outbox) send_to(socket, s.to, s.bytes, PUNCH_BYTES);
    if (!p.reached) return "unreached";
    return "reached " + std::to_string(p.reached_kind) + " " + endpoint_text(p.reached_at);
}

void flush(int socket, TurnAllocation& t) {
    for (const std::vector<uint8_t>& d : t.outbox) send_to(socket, t.server, d.data(), d.size());
    t.outbox.clear();
}

// Loops until the allocation leaves the allocating phase, flushing before each 20 ms wait. Relayed
// peer data reported by turn_receive is ignored here, and `why` is set even when the allocation
// succeeds.
bool allocate(int socket, TurnAllocation& t, const std::string& user, const std::string& password, std::string& why) {
    int64_t now = lab_clock_ms();
    turn_start(t, relay_endpoint(), user, password, now);
    while (t.phase == TURN_ALLOCATING) {
        flush(socket, t);
        uint8_t buffer[1500];
        Endpoint from, peer;
        const uint8_t* data;
        size_t size;
        size_t n = receive_from(socket, buffer, sizeof buffer, from, 20);
        now = lab_clock_ms();
        if (n) turn_receive(t, from, buffer, n, now, peer, data, size);
        turn_tick(t, now);
    }
    flush(socket, t);
    why = t.failure;
    return t.phase == TURN_READY;
}
