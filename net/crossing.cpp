// SPDX-License-Identifier: GPL-3.0-or-later
// One game's way across routers. A session is one guest at the host, or the
// host at a guest; both sides punch, and a guest that hears nothing for two
// seconds asks for the relay. Relayed play: the guest allocates and sends
// its relayed address through the coordinator, the host allocates (once, for
// all its guests) and answers with its own, each lets the other's address
// through its allocation, and both punch the other's relayed address; a
// punch that comes through the relay names the sender's relayed address, so
// from then on what comes from that sender is handed to ENet as from there.
#include "net/crossing.h"
#include "net/punch.h"
#include "net/turn_client.h"
#include <algorithm>
#include <cstdlib>

namespace {

enum Role { ROLE_NONE, ROLE_HOST, ROLE_GUEST };

struct Session {
    uint32_t id = 0;
    uint64_t token = 0;
    Punching punching;
    bool relaying = false;            // this side's relayed address is wanted for it
    bool told_relay = false;          // and was sent
    bool peer_refuses_relay = false;
    Candidate peer_relayed;           // kind 0: none yet
};

// A peer heard through the relay: from `far` (as the relay sees it) it is
// known to ENet at `stand_in` (its relayed address).
struct Route {
    Endpoint far, stand_in;
};

int role;
CrossingSetup setup;
bool coordinator_up;
int64_t started_ms, asked_ms;         // asked_ms: HOST or JOIN sent, no answer yet (-1 none)
std::string locator;
bool mapped;
Endpoint mapped_external;
std::vector<Session> sessions;
TurnAllocation relay;
bool relay_ready_seen;
int64_t credentials_asked_ms;
bool credentials_asked;
std::vector<Route> routes;
std::vector<std::vector<uint8_t>> packets_out;
std::vector<CrossingDatagram> datagrams_out;
int guest_state;
Endpoint host_at;
int host_way;
std::string failure, notice;
bool relay_failure_told;              // the host said once that its relay failed
int64_t joined_ms;

bool same(const Endpoint& a, const Endpoint& b) { return a.address == b.address && a.port == b.port; }

// Notices wait to be taken; one that comes before the last was taken is added to it.
void tell(const std::string& line) {
    if (notice.find(line) == std::string::npos) notice += (notice.empty() ? "" : "; ") + line;
}

void send(const CoordinatorPacket& p) {
    std::vector<uint8_t> bytes;
    write_coordinator_packet(p, bytes);
    packets_out.push_back(bytes);
}

void own_candidates(CoordinatorPacket& p) {
    for (const Endpoint& e : setup.own)
        if (p.candidate_count < MAX_CANDIDATES - 1 && usable_endpoint(e))
            p.candidates[p.candidate_count++] = Candidate{CANDIDATE_LAN, e, 0};
    if (mapped) p.candidates[p.candidate_count++] = Candidate{CANDIDATE_MAPPED, mapped_external, 0};
}

void list_game(int64_t now) {
    CoordinatorPacket p;
    p.kind = CO_HOST;
    snprintf(p.game_version, sizeof p.game_version, "%s", setup.game_version.c_str());
    own_candidates(p);
    send(p);
    if (locator.empty()) asked_ms = now;
}

void join_game(int64_t now) {
    CoordinatorPacket p;
    p.kind = CO_JOIN;
    snprintf(p.locator, sizeof p.locator, "%s", setup.locator.c_str());
    snprintf(p.game_version, sizeof p.game_version, "%s", setup.game_version.c_str());
    own_candidates(p);
    send(p);
    asked_ms = now;
}

void fail_guest(const std::string& why) {
    if (role != ROLE_GUEST || guest_state != CROSSING_WAITING) return;
    guest_state = CROSSING_FAILED;
    failure = why;
}

Session* session_of(uint32_t id) {
    for (Session& s : sessions)
        if (s.id == id) return &s;
    return nullptr;
}

void flush_punches(Session& s) {
    for (const PunchSend& p : s.punching.outbox)
        datagrams_out.push_back(CrossingDatagram{p.to, std::vector<uint8_t>(p.bytes, p.bytes + PUNCH_BYTES)});
    s.punching.outbox.clear();
}

void flush_relay() {
    for (std::vector<uint8_t>& d : relay.outbox) datagrams_out.push_back(CrossingDatagram{relay.server, std::move(d)});
    relay.outbox.clear();
}

// Credentials first; the allocation starts when they come.
void want_relay(int64_t now) {
    if (relay.phase != TURN_OFF || (credentials_asked && now - credentials_asked_ms < COORDINATOR_WAIT_MS)) return;
    CoordinatorPacket ask;
    ask.kind = CO_RELAY_ASK;
    send(ask);
    credentials_asked = true;
    credentials_asked_ms = now;
}

// Once this side's allocation stands: its address to every session that wants it,
// the other side's let through, and the other side's relayed address punched.
void relay_sessions(int64_t now) {
    if (relay.phase != TURN_READY) return;
    for (Session& s : sessions) {
        if (!s.relaying) continue;
        s.punching.own_relayed = relay.relayed;
        if (!s.told_relay) {
            CoordinatorPacket p;
            p.kind = CO_CANDIDATES;
            p.session = s.id;
            p.candidate_count = 1;
            p.candidates[0] = Candidate{CANDIDATE_RELAYED, relay.relayed, relay.mapped.address};
            send(p);
            s.told_relay = true;
        }
        if (s.peer_relayed.kind) {
            turn_permit(relay, s.peer_relayed.source, now);
            punch_add(s.punching, &s.peer_relayed, 1, now);
        }
    }
    flush_relay();
}

void refuse_relay(uint32_t session) {
    CoordinatorPacket p;
    p.kind = CO_CANDIDATES;
    p.session = session;
    p.candidate_count = 0;   // no candidates: this side plays without the relay
    send(p);
}

void more_candidates(const CoordinatorPacket& p, int64_t now) {
    Session* s = session_of(p.session);
    if (!s) return;
    if (p.candidate_count == 0) {
        s->peer_refuses_relay = true;
        return;
    }
    for (int i = 0; i < p.candidate_count; i++) {
        if (p.candidates[i].kind != CANDIDATE_RELAYED) {
            punch_add(s->punching, &p.candidates[i], 1, now);
            continue;
        }
        s->peer_relayed = p.candidates[i];
        if (!setup.relay) return refuse_relay(s->id);
        s->relaying = true;
        want_relay(now);
        relay_sessions(now);
    }
    flush_punches(*s);
}

void coordinator_refused(int reason) {
    std::string line = coordinator_refusal_text(reason);
    if (role == ROLE_GUEST && sessions.empty()) return fail_guest(line);
    if (reason == CR_NO_RELAY || reason == CR_NOT_ALLOWED) {
        for (Session& s : sessions)
            if (s.relaying && !s.punching.reached) fail_guest("no relay: " + line);
        tell("no relay: " + line);
        return;
    }
    tell(role == ROLE_HOST && locator.empty() ? "the coordinator did not list this game: " + line
                                              : "the coordinator: " + line);
    asked_ms = -1;
}

int way_of_kind(int kind) {
    switch (kind) {
    case CANDIDATE_LAN: return WAY_DIRECT;
    case CANDIDATE_MAPPED: return WAY_MAPPED;
    case CANDIDATE_RELAYED: return WAY_RELAYED;
    default: return WAY_PUNCHED;
    }
}

void guest_check(int64_t now) {
    if (role != ROLE_GUEST || guest_state != CROSSING_WAITING) return;
    if (!coordinator_up && now - started_ms > COORDINATOR_WAIT_MS) return fail_guest("the coordinator does not answer");
    if (asked_ms >= 0 && now - asked_ms > COORDINATOR_WAIT_MS) return fail_guest("the coordinator did not answer");
    if (sessions.empty()) return;
    Session& s = sessions[0];
    if (s.punching.reached) {
        guest_state = CROSSING_FOUND;
        host_at = s.punching.reached_at;
        host_way = way_of_kind(s.punching.reached_kind);
        // a way found without the relay: its allocation goes back
        if (host_way != WAY_RELAYED && relay.phase != TURN_OFF) {
            turn_stop(relay, now);
            flush_relay();
        }
        return;
    }
    if (now - joined_ms >= RELAY_AFTER_MS && !s.relaying && setup.relay) {
        s.relaying = true;
        want_relay(now);
        relay_sessions(now);
    }
    if (s.peer_refuses_relay) return fail_guest("the routers keep the two machines apart, and the host plays without the relay");
    if (relay.phase == TURN_FAILED) return fail_guest(relay.failure);
    if (now - joined_ms > JOIN_WAIT_MS)
        fail_guest(setup.relay ? "no answer from the host, through its router or the relay"
                               : "the routers keep the two machines apart, and --no-relay leaves out the relay");
}

}  // namespace

bool parse_coordinator(const std::string& text, std::string& name, int& port, std::string& error) {
    name.clear();
    port = COORDINATOR_PORT;
    if (text == "none") return true;
    size_t colon = text.rfind(':');
    std::string host = text.substr(0, colon);
    if (colon != std::string::npos) {
        std::string digits = text.substr(colon + 1);
        long p = digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos
                     ? 0
                     : strtol(digits.c_str(), nullptr, 10);
        if (p < 1 || p > 65535) {
            error = "'" + text + "' is not a coordinator's NAME[:PORT] (a port is 1 to 65535)";
            return false;
        }
        port = (int)p;
    }
    if (host.empty() || host.size() > 253 ||
        host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") != std::string::npos) {
        error = "'" + text + "' is not a coordinator's NAME[:PORT], nor none";
        return false;
    }
    name = host;
    return true;
}

const char* way_name(int way) {
    switch (way) {
    case WAY_MAPPED: return "mapped";
    case WAY_PUNCHED: return "punched";
    case WAY_RELAYED: return "relayed";
    default: return "direct";
    }
}

static void start(int as, const CrossingSetup& s, int64_t now) {
    crossing_stop(now);
    packets_out.clear();
    datagrams_out.clear();
    role = as;
    setup = s;
    started_ms = now;
    asked_ms = -1;
    guest_state = CROSSING_WAITING;
}

void crossing_start_host(const CrossingSetup& s, int64_t now) { start(ROLE_HOST, s, now); }
void crossing_start_guest(const CrossingSetup& s, int64_t now) { start(ROLE_GUEST, s, now); }

void crossing_stop(int64_t now) {
    if (relay.phase == TURN_READY) {
        turn_stop(relay, now);
        flush_relay();
    }
    role = ROLE_NONE;
    coordinator_up = false;
    locator.clear();
    mapped = false;
    sessions.clear();
    relay = TurnAllocation{};
    relay_ready_seen = credentials_asked = false;
    routes.clear();
    failure.clear();
    notice.clear();
    relay_failure_told = false;
}

bool crossing_active() { return role != ROLE_NONE; }

void crossing_coordinator_connected(int64_t now) {
    if (role == ROLE_NONE) return;
    coordinator_up = true;
    if (role == ROLE_HOST) list_game(now);
    else join_game(now);
}

void crossing_coordinator_lost(int64_t now) {
    if (role == ROLE_NONE) return;
    coordinator_up = false;
    if (role == ROLE_GUEST && sessions.empty()) return fail_guest("the coordinator does not answer");
    if (role == ROLE_HOST) tell("the coordinator is out of reach: players can join by address only");
}

void crossing_coordinator_packet(const uint8_t* bytes, size_t size, int64_t now) {
    if (role == ROLE_NONE) return;
    CoordinatorPacket p;
    if (!read_coordinator_packet(bytes, size, p)) {
        tell("the coordinator sent a packet that does not read");
        return fail_guest("the coordinator sent a packet that does not read");
    }
    // what each side may hear: anything else is a coordinator saying what it should not
    bool host_hears = p.kind == CO_HOSTED || p.kind == CO_GUEST;
    bool guest_hears = p.kind == CO_JOINED;
    bool both_hear = p.kind == CO_CANDIDATES || p.kind == CO_RELAY || p.kind == CO_REFUSED;
    if (!both_hear && !(role == ROLE_HOST ? host_hears : guest_hears)) {
        tell("the coordinator sent a packet of the wrong kind");
        return fail_guest("the coordinator sent a packet of the wrong kind");
    }
    switch (p.kind) {
    case CO_HOSTED:
        locator = p.locator;
        asked_ms = -1;
        return;
    case CO_JOINED:
    case CO_GUEST: {
        if (role == ROLE_GUEST && !sessions.empty()) return;   // one game a guest
        Session s;
        s.id = p.session;
        s.token = p.token;
        punch_start(s.punching, s.id, s.token, p.candidates, p.candidate_count, now);
        sessions.push_back(s);
        flush_punches(sessions.back());
        if (role == ROLE_GUEST) {
            joined_ms = now;
            asked_ms = -1;
        }
        return;
    }
    case CO_CANDIDATES:
        return more_candidates(p, now);
    case CO_RELAY:
        if (relay.phase == TURN_OFF) {
            turn_start(relay, p.relay, p.user, p.password, now);
            flush_relay();
        }
        return;
    case CO_REFUSED:
        return coordinator_refused(p.reason);
    }
}

void crossing_port_mapped(Endpoint external, int64_t now) {
    if (role != ROLE_HOST || (mapped && same(external, mapped_external))) return;
    mapped = true;
    mapped_external = external;
    if (coordinator_up) list_game(now);
}

void crossing_tick(int64_t now) {
    if (role == ROLE_NONE) return;
    for (Session& s : sessions) {
        punch_tick(s.punching, now);
        flush_punches(s);
    }
    turn_tick(relay, now);
    if (relay.phase == TURN_READY && !relay_ready_seen) {
        relay_ready_seen = true;
        relay_sessions(now);
    }
    if (relay.phase == TURN_FAILED && role == ROLE_HOST && !relay_failure_told && !relay.failure.empty()) {
        relay_failure_told = true;
        tell(relay.failure);
    }
    flush_relay();
    if (role == ROLE_HOST && asked_ms >= 0 && now - asked_ms > COORDINATOR_WAIT_MS) {
        tell("the coordinator did not answer: players can join by address only");
        asked_ms = -1;
    }
    guest_check(now);
}

int crossing_datagram(Endpoint from, const uint8_t* bytes, size_t size, int64_t now, Endpoint& enet_from,
                      const uint8_t*& data, size_t& data_size) {
    if (role == ROLE_NONE) return CROSSING_NOT_MINE;
    if (relay.phase != TURN_OFF && same(from, relay.server)) {
        Endpoint far;
        if (turn_receive(relay, from, bytes, size, now, far, data, data_size) != TURN_PEER_DATA) {
            flush_relay();
            return CROSSING_TAKEN;
        }
        PunchDatagram d;
        if (looks_like_punch(data, data_size)) {
            Session* s = read_punch(data, data_size, d) && d.relayed.address ? session_of(d.session) : nullptr;
            if (s && punch_receive(s->punching, d.relayed, d, now)) {
                // from now on what comes from there is the peer at its relayed address
                bool known = false;
                for (Route& r : routes)
                    if (same(r.far, far)) {
                        r.stand_in = d.relayed;
                        known = true;
                    }
                if (!known) routes.push_back(Route{far, d.relayed});
                turn_bind(relay, far, now);
                flush_punches(*s);
                flush_relay();
            }
            return CROSSING_TAKEN;
        }
        for (const Route& r : routes)
            if (same(r.far, far)) {
                enet_from = r.stand_in;
                return CROSSING_FOR_ENET;
            }
        return CROSSING_TAKEN;   // through the relay from someone never heard from: dropped
    }
    if (!looks_like_punch(bytes, size)) return CROSSING_NOT_MINE;
    PunchDatagram d;
    Session* s = read_punch(bytes, size, d) ? session_of(d.session) : nullptr;
    if (s && punch_receive(s->punching, from, d, now)) flush_punches(*s);
    return CROSSING_TAKEN;
}

bool crossing_next_packet(std::vector<uint8_t>& bytes) {
    if (packets_out.empty()) return false;
    bytes = std::move(packets_out.front());
    packets_out.erase(packets_out.begin());
    return true;
}

bool crossing_next_datagram(CrossingDatagram& d) {
    if (datagrams_out.empty()) return false;
    d = std::move(datagrams_out.front());
    datagrams_out.erase(datagrams_out.begin());
    return true;
}

std::string crossing_locator() { return locator; }

int crossing_guest_state(Endpoint& at, int& way, std::string& why) {
    at = host_at;
    way = host_way;
    why = failure;
    return guest_state;
}

int crossing_way_of(Endpoint address) {
    for (const Route& r : routes)
        if (same(r.stand_in, address)) return WAY_RELAYED;
    for (const Session& s : sessions)
        if (s.punching.reached && same(s.punching.reached_at, address)) {
            int way = way_of_kind(s.punching.reached_kind);
            // a guest from outside comes in through the port the router mapped, when it did
            return role == ROLE_HOST && mapped && way == WAY_PUNCHED ? WAY_MAPPED : way;
        }
    return WAY_DIRECT;
}

std::string crossing_take_notice() {
    std::string n = notice;
    notice.clear();
    return n;
}
