// SPDX-License-Identifier: GPL-3.0-or-later
#include "coordinator/games.h"
#include "coordinator/relay_credentials.h"
#include "coordinator/shared_table.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/random.h>
#include <unordered_map>

void (*games_send)(int peer, const std::vector<uint8_t>& bytes) = nullptr;
void (*games_drop)(int peer) = nullptr;

static int64_t monotonic_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}
static int64_t wall_seconds() { return (int64_t)time(nullptr); }
int64_t (*games_clock_ms)() = monotonic_ms;
int64_t (*games_unix_seconds)() = wall_seconds;

namespace {

constexpr int64_t MINUTE_MS = 60000;
constexpr int64_t KEEP_LISTINGS_MS = 20000;
constexpr size_t SESSIONS_PER_HOST = 64;     // the oldest goes when a host has more
constexpr size_t SESSIONS_PER_GUEST = 4;
constexpr int CANDIDATE_UPDATES_PER_MINUTE = 30;
constexpr int64_t IDLE_MS = 60000;           // a machine neither hosting nor sent to a game is let go after this

struct End {
    uint64_t coordinator = 0;
    int peer = -1;
    uint32_t generation = 0;
};

struct Session {
    End host, guest;
};

struct PeerInfo {
    bool connected = false;
    uint32_t generation = 0;
    int64_t since_ms = 0;
    Endpoint from;
    bool hosting = false;
    char locator[LOCATOR_SYMBOLS + 1] = {};
    bool in_game = false;            // hosting, or a guest sent to a game: may ask for credentials
    int64_t last_relay_ask_ms = -RELAY_ASK_GAP_MS;
    int64_t updates_since_ms = 0;
    int updates = 0;
    std::vector<uint32_t> sessions;  // oldest first
};

struct Game {
    int host_peer;
    uint32_t generation;
    char version[COORDINATOR_VERSION_BYTES + 1];
    int candidate_count;
    Candidate candidates[MAX_CANDIDATES];   // the host's public address first
    int64_t minute_since_ms;
    int guests_this_minute;
};

struct AddressCounts {
    int64_t minute_since_ms = 0;
    int misses = 0, joins = 0, listings = 0;
    int live_games = 0;
};

CoordinatorSetup setup;
std::vector<PeerInfo> peers;
std::unordered_map<std::string, Game> games;
std::unordered_map<uint32_t, Session> sessions;
std::unordered_map<uint32_t, AddressCounts> addresses;
int64_t last_keep_ms;

// ---- small helpers

uint64_t random_number() {
    uint64_t v = 0;
    while (getrandom(&v, sizeof v, 0) != sizeof v) {
    }
    return v;
}

void send(int peer, const CoordinatorPacket& p) {
    std::vector<uint8_t> bytes;
    write_coordinator_packet(p, bytes);
    if (games_send) games_send(peer, bytes);
}

void refuse(int peer, int reason) {
    CoordinatorPacket p;
    p.kind = CO_REFUSED;
    p.reason = reason;
    send(peer, p);
}

bool end_is_here(const End& e) {
    return e.coordinator == setup.id && e.peer >= 0 && (size_t)e.peer < peers.size() && peers[(size_t)e.peer].connected &&
           peers[(size_t)e.peer].generation == e.generation;
}

AddressCounts& counts_of(uint32_t address) {
    AddressCounts& a = addresses[address];
    int64_t now = games_clock_ms();
    if (now - a.minute_since_ms >= MINUTE_MS) {
        a.minute_since_ms = now;
        a.misses = a.joins = a.listings = 0;
    }
    return a;
}

// Little-endian fields of the messages between coordinators.
void put(std::string& out, uint64_t v, int n) {
    for (int i = 0; i < n; i++) out.push_back((char)(uint8_t)(v >> (8 * i)));
}
bool get(const std::string& in, size_t& at, int n, uint64_t& v) {
    if (in.size() < at + (size_t)n) return false;
    v = 0;
    for (int i = 0; i < n; i++) v |= (uint64_t)(uint8_t)in[at + (size_t)i] << (8 * i);
    at += (size_t)n;
    return true;
}

void to_coordinator(uint64_t coordinator, const std::string& message) {
    if (coordinator == setup.id) games_message(message);
    else table_send(coordinator, message);
}

// A packet for a peer of `end`'s coordinator, with the session it opens there (0 none).
void to_end(const End& end, uint32_t session, const CoordinatorPacket& p) {
    std::vector<uint8_t> bytes;
    write_coordinator_packet(p, bytes);
    std::string m = "P";
    put(m, setup.id, 8);
    put(m, (uint32_t)end.peer, 4);
    put(m, end.generation, 4);
    put(m, session, 4);
    m.append(bytes.begin(), bytes.end());
    to_coordinator(end.coordinator, m);
}

// ---- sessions

void forget_session(uint32_t id) {
    auto it = sessions.find(id);
    if (it == sessions.end()) return;
    for (const End* e : {&it->second.host, &it->second.guest})
        if (end_is_here(*e)) {
            std::vector<uint32_t>& list = peers[(size_t)e->peer].sessions;
            list.erase(std::remove(list.begin(), list.end(), id), list.end());
        }
    sessions.erase(it);
}

void note_session(int peer, uint32_t id, size_t most) {
    std::vector<uint32_t>& list = peers[(size_t)peer].sessions;
    if (std::find(list.begin(), list.end(), id) != list.end()) return;
    list.push_back(id);
    if (list.size() > most) forget_session(list.front());
}

uint32_t new_session_id() {
    for (;;) {
        uint32_t id = (uint32_t)random_number();
        if (id != 0 && !sessions.count(id)) return id;
    }
}

// ---- what hosts ask

bool make_locator(char* out) {
    for (int attempt = 0; attempt < 8; attempt++) {
        uint64_t bits = random_number();
        for (int i = 0; i < LOCATOR_SYMBOLS; i++) out[i] = CODE_SYMBOLS[(bits >> (5 * i)) & 31];
        out[LOCATOR_SYMBOLS] = 0;
        if (games.count(out)) continue;
        int claimed = table_claim(out);
        if (claimed == TABLE_YES) return true;
        if (claimed == TABLE_DOWN) return false;
    }
    return false;
}

void take_candidates(Game& g, const PeerInfo& info, const CoordinatorPacket& p) {
    g.candidate_count = 0;
    g.candidates[g.candidate_count++] = Candidate{CANDIDATE_PUBLIC, info.from, 0};
    for (int i = 0; i < p.candidate_count && g.candidate_count < MAX_CANDIDATES; i++)
        g.candidates[g.candidate_count++] = p.candidates[i];
    snprintf(g.version, sizeof g.version, "%s", p.game_version);
}

void host_lists(int peer, const CoordinatorPacket& p) {
    PeerInfo& info = peers[(size_t)peer];
    CoordinatorPacket answer;
    answer.kind = CO_HOSTED;
    answer.observed = info.from;
    if (info.hosting) {
        // a host whose candidates changed (its router mapped a port) lists them again
        take_candidates(games[info.locator], info, p);
        memcpy(answer.locator, info.locator, sizeof answer.locator);
        return send(peer, answer);
    }
    AddressCounts& a = counts_of(info.from.address);
    if (a.listings >= LISTINGS_PER_MINUTE || a.live_games >= GAMES_PER_ADDRESS) return refuse(peer, CR_TOO_MANY);
    if ((int)games.size() >= setup.max_games) return refuse(peer, CR_FULL);
    char locator[LOCATOR_SYMBOLS + 1];
    if (!make_locator(locator)) return refuse(peer, table_shared() ? CR_TABLE_DOWN : CR_FULL);
    a.listings++;
    a.live_games++;
    Game& g = games[locator];
    g = Game{};
    g.host_peer = peer;
    g.generation = info.generation;
    g.minute_since_ms = games_clock_ms();
    take_candidates(g, info, p);
    info.hosting = info.in_game = true;
    memcpy(info.locator, locator, sizeof info.locator);
    memcpy(answer.locator, locator, sizeof answer.locator);
    if (setup.verbose) printf("velmora-coordinator: %s listed for %s\n", locator, endpoint_text(info.from).c_str());
    send(peer, answer);
}

void host_leaves(int peer) {
    PeerInfo& info = peers[(size_t)peer];
    if (!info.hosting) return;
    table_release(info.locator);
    games.erase(info.locator);
    auto a = addresses.find(info.from.address);
    if (a != addresses.end() && a->second.live_games > 0) a->second.live_games--;
    if (setup.verbose) printf("velmora-coordinator: %s ended\n", info.locator);
    info.hosting = false;
}

// ---- what guests ask

void guest_joins(int peer, const uint8_t* bytes, size_t size, const CoordinatorPacket& p) {
    PeerInfo& info = peers[(size_t)peer];
    AddressCounts& a = counts_of(info.from.address);
    if (a.misses >= MISSES_PER_MINUTE || a.joins >= JOINS_PER_MINUTE) return refuse(peer, CR_TOO_MANY);
    a.joins++;
    uint64_t owner = setup.id;
    if (!games.count(p.locator)) {
        int found = table_find(p.locator, owner);
        if (found == TABLE_DOWN) return refuse(peer, CR_TABLE_DOWN);
        if (found == TABLE_NO) {
            a.misses++;
            return refuse(peer, CR_NO_GAME);
        }
    }
    // the holder of the game decides: "W" from, peer, generation, observed, the guest's JOIN
    std::string m = "W";
    put(m, setup.id, 8);
    put(m, (uint32_t)peer, 4);
    put(m, info.generation, 4);
    put(m, info.from.address, 4);
    put(m, info.from.port, 2);
    m.append((const char*)bytes, size);
    to_coordinator(owner, m);
}

// At the game's coordinator: a guest (here or at another coordinator) wants in.
void guest_wants(const End& guest, Endpoint observed, const CoordinatorPacket& join) {
    auto it = games.find(join.locator);
    CoordinatorPacket answer;
    answer.kind = CO_REFUSED;
    if (it == games.end()) {
        answer.reason = CR_NO_GAME;
        return to_end(guest, 0, answer);
    }
    Game& g = it->second;
    int64_t now = games_clock_ms();
    if (now - g.minute_since_ms >= MINUTE_MS) {
        g.minute_since_ms = now;
        g.guests_this_minute = 0;
    }
    if (strcmp(g.version, join.game_version) != 0) answer.reason = CR_OTHER_VERSION;
    else if (g.guests_this_minute >= GUESTS_PER_MINUTE) answer.reason = CR_TOO_MANY;
    else if (sessions.size() >= (size_t)setup.max_games * 4) answer.reason = CR_FULL;
    if (answer.reason) return to_end(guest, 0, answer);
    g.guests_this_minute++;

    uint32_t id = new_session_id();
    uint64_t token = random_number();
    Session& s = sessions[id];
    s.host = End{setup.id, g.host_peer, g.generation};
    s.guest = guest;
    note_session(g.host_peer, id, SESSIONS_PER_HOST);

    CoordinatorPacket to_host;
    to_host.kind = CO_GUEST;
    to_host.session = id;
    to_host.token = token;
    to_host.candidates[to_host.candidate_count++] = Candidate{CANDIDATE_PUBLIC, observed, 0};
    for (int i = 0; i < join.candidate_count && to_host.candidate_count < MAX_CANDIDATES; i++)
        to_host.candidates[to_host.candidate_count++] = join.candidates[i];
    send(g.host_peer, to_host);

    CoordinatorPacket joined;
    joined.kind = CO_JOINED;
    joined.session = id;
    joined.token = token;
    joined.observed = observed;
    joined.candidate_count = g.candidate_count;
    memcpy(joined.candidates, g.candidates, sizeof joined.candidates);
    if (setup.verbose)
        printf("velmora-coordinator: %s sent to %s\n", endpoint_text(observed).c_str(), join.locator);
    to_end(guest, id, joined);
}

// ---- what both may ask

void pass_candidates(int peer, const uint8_t* bytes, size_t size, const CoordinatorPacket& p) {
    PeerInfo& info = peers[(size_t)peer];
    int64_t now = games_clock_ms();
    if (now - info.updates_since_ms >= MINUTE_MS) {
        info.updates_since_ms = now;
        info.updates = 0;
    }
    auto it = sessions.find(p.session);
    End self{setup.id, peer, info.generation};
    bool from_host = it != sessions.end() && it->second.host.coordinator == self.coordinator &&
                     it->second.host.peer == peer && it->second.host.generation == self.generation;
    bool from_guest = it != sessions.end() && it->second.guest.coordinator == self.coordinator &&
                      it->second.guest.peer == peer && it->second.guest.generation == self.generation;
    if (!from_host && !from_guest) return refuse(peer, CR_NOT_ALLOWED);
    if (++info.updates > CANDIDATE_UPDATES_PER_MINUTE) return refuse(peer, CR_TOO_MANY);
    const End& other = from_host ? it->second.guest : it->second.host;
    if (other.coordinator == setup.id) {
        if (end_is_here(other) && games_send) games_send(other.peer, std::vector<uint8_t>(bytes, bytes + size));
        return;
    }
    std::string m = "S";
    put(m, p.session, 4);
    put(m, from_guest ? 1 : 0, 1);   // 1: for the host
    m.append((const char*)bytes, size);
    table_send(other.coordinator, m);
}

void relay_asked(int peer) {
    PeerInfo& info = peers[(size_t)peer];
    if (!info.in_game) return refuse(peer, CR_NOT_ALLOWED);
    if (setup.relay.address == 0) return refuse(peer, CR_NO_RELAY);
    int64_t now = games_clock_ms();
    if (now - info.last_relay_ask_ms < RELAY_ASK_GAP_MS) return refuse(peer, CR_TOO_MANY);
    info.last_relay_ask_ms = now;
    std::string user, password;
    make_relay_credentials(setup.relay_secret, games_unix_seconds(), setup.credential_life, user, password);
    CoordinatorPacket answer;
    answer.kind = CO_RELAY;
    answer.relay = setup.relay;
    snprintf(answer.user, sizeof answer.user, "%s", user.c_str());
    snprintf(answer.password, sizeof answer.password, "%s", password.c_str());
    answer.seconds = (uint32_t)setup.credential_life;
    send(peer, answer);
}

}  // namespace

// ---- the loop's calls

void games_start(const CoordinatorSetup& s) {
    setup = s;
    peers.assign((size_t)s.max_peers, PeerInfo{});
    games.clear();
    sessions.clear();
    addresses.clear();
    last_keep_ms = games_clock_ms();
}

void games_stop() {
    for (auto& [locator, game] : games) table_release(locator.c_str());
    games.clear();
    sessions.clear();
}

void games_peer_connected(int peer, Endpoint from) {
    if (peer < 0 || (size_t)peer >= peers.size()) return;
    PeerInfo& info = peers[(size_t)peer];
    uint32_t generation = info.generation + 1;
    info = PeerInfo{};
    info.connected = true;
    info.generation = generation;
    info.from = from;
    info.since_ms = games_clock_ms();
}

void games_peer_gone(int peer) {
    if (peer < 0 || (size_t)peer >= peers.size() || !peers[(size_t)peer].connected) return;
    host_leaves(peer);
    while (!peers[(size_t)peer].sessions.empty()) forget_session(peers[(size_t)peer].sessions.front());
    peers[(size_t)peer].connected = false;
}

void games_received(int peer, const uint8_t* bytes, size_t size) {
    if (peer < 0 || (size_t)peer >= peers.size() || !peers[(size_t)peer].connected) return;
    CoordinatorPacket p;
    if (!read_coordinator_packet(bytes, size, p)) {
        // a game of another protocol is told so; anything else that does not read is put out
        bool other = size >= 2 && bytes[0] >= CO_HOST && bytes[0] <= CO_LAST && bytes[1] != COORDINATOR_PROTOCOL;
        refuse(peer, other ? CR_OTHER_PROTOCOL : CR_MALFORMED);
        if (games_drop) games_drop(peer);
        return;
    }
    switch (p.kind) {
    case CO_HOST: return host_lists(peer, p);
    case CO_JOIN: return guest_joins(peer, bytes, size, p);
    case CO_CANDIDATES: return pass_candidates(peer, bytes, size, p);
    case CO_RELAY_ASK: return relay_asked(peer);
    default:
        // only the coordinator sends the others
        refuse(peer, CR_MALFORMED);
        if (games_drop) games_drop(peer);
    }
}

void games_message(const std::string& m) {
    size_t at = 1;
    uint64_t from = 0, peer = 0, generation = 0, session = 0, address = 0, port = 0, for_host = 0;
    if (m.empty()) return;
    CoordinatorPacket p;
    if (m[0] == 'W') {
        if (!get(m, at, 8, from) || !get(m, at, 4, peer) || !get(m, at, 4, generation) || !get(m, at, 4, address) ||
            !get(m, at, 2, port))
            return;
        if (!read_coordinator_packet((const uint8_t*)m.data() + at, m.size() - at, p) || p.kind != CO_JOIN) return;
        guest_wants(End{from, (int)peer, (uint32_t)generation}, Endpoint{(uint32_t)address, (uint16_t)port}, p);
    } else if (m[0] == 'P') {
        if (!get(m, at, 8, from) || !get(m, at, 4, peer) || !get(m, at, 4, generation) || !get(m, at, 4, session)) return;
        End here{setup.id, (int)peer, (uint32_t)generation};
        if (!end_is_here(here) || !read_coordinator_packet((const uint8_t*)m.data() + at, m.size() - at, p)) return;
        if (session != 0) {
            // a guest sent to a game: its session is known here too, for what it passes on later
            Session& s = sessions[(uint32_t)session];
            if (from != setup.id) s = Session{End{from, -1, 0}, here};
            note_session((int)peer, (uint32_t)session, SESSIONS_PER_GUEST);
            peers[(size_t)peer].in_game = true;
        }
        if (games_send) games_send((int)peer, std::vector<uint8_t>(m.begin() + (long)at, m.end()));
    } else if (m[0] == 'S') {
        if (!get(m, at, 4, session) || !get(m, at, 1, for_host)) return;
        auto it = sessions.find((uint32_t)session);
        if (it == sessions.end()) return;
        const End& to = for_host ? it->second.host : it->second.guest;
        if (!end_is_here(to) || !read_coordinator_packet((const uint8_t*)m.data() + at, m.size() - at, p) ||
            p.kind != CO_CANDIDATES)
            return;
        if (games_send) games_send(to.peer, std::vector<uint8_t>(m.begin() + (long)at, m.end()));
    }
}

void games_tick() {
    int64_t now = games_clock_ms();
    if (now - last_keep_ms >= KEEP_LISTINGS_MS) {
        last_keep_ms = now;
        std::vector<std::string> listed;
        listed.reserve(games.size());
        for (const auto& [locator, game] : games) listed.push_back(locator);
        table_keep(listed);
    }
    for (size_t i = 0; i < peers.size(); i++)
        if (peers[i].connected && !peers[i].in_game && now - peers[i].since_ms >= IDLE_MS && games_drop) {
            games_drop((int)i);
            peers[i].since_ms = now;   // once: its leaving takes a moment
        }
    for (auto it = addresses.begin(); it != addresses.end();) {
        if (it->second.live_games == 0 && now - it->second.minute_since_ms >= MINUTE_MS) it = addresses.erase(it);
        else ++it;
    }
}

GamesCounts games_counts() { return GamesCounts{games.size(), sessions.size(), addresses.size()}; }
