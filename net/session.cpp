// SPDX-License-Identifier: GPL-3.0-or-later
// The machines of an online game and what they say to each other. The host
// lets newcomers in (or tells them why not), relays every machine's keys to
// the others, decides when machines join and depart, and compares state
// hashes; a guest or watcher talks to the host alone. Nothing a peer sends is
// trusted: a packet that does not read whole, or claims what its sender may
// not claim, puts that sender out.
#include "net/crossing.h"
#include "net/join_code.h"
#include "net/net_internal.h"
#include "net/port_mapping.h"
#include "net/transport.h"
#include "menus/save_file.h"
#include "shell/game_state.h"
#include "shell/replay.h"
#include "shell/shell_state.h"
#include <algorithm>
#include <arpa/inet.h>
#include <cstddef>
#include <cstring>

constexpr int HELLO_WAIT_MS = 10000;     // a newcomer that says nothing this long is put out
constexpr int CONNECT_WAIT_MS = 10000;   // a host that does not answer this long is not there
constexpr int FINISH_WAIT_MS = 10000;    // the longest a machine waits for the others before leaving
constexpr int CATCH_UP_WAIT_MS = 10000;  // a newcomer not caught up with the game after this long is put out

enum PeerState { PEER_FREE, PEER_NEW, PEER_WAITING, PEER_PLAYER, PEER_WATCHER };

struct Peer {
    int state;
    int slot;
    uint8_t nonce[NONCE_BYTES];
    char name[NAME_BYTES + 1];
    int64_t heard_ms, since_ms;
    int acks[NET_SLOTS];
    int confirmed;
    NetCore::HashNote hashes[8];
    RoundTrip trip;
    bool member;        // a seated player whose join the host has decided (it plays from then on)
    int64_t welcomed_ms;
};
static Peer peers[MAX_PEERS];

// a guest's or watcher's view of its host
// A guest connects once its own Loading is done (so a host started after its
// guests sees them all at once); connected: waiting for the challenge;
// welcomed: the game starts at the next pass
// finding: asking the coordinator for the game of a code, and a way to it
enum GuestState { GUEST_LOADING, GUEST_FINDING, GUEST_CONNECTING, GUEST_CONNECTED, GUEST_HELLO_SENT, GUEST_WELCOMED, GUEST_IN_GAME };
static int guest_state;
static int host_peer = -1;
static uint8_t host_nonce[NONCE_BYTES];
static std::vector<uint8_t> welcome_bytes;
static int host_acks_of_own;
static int64_t host_heard_ms, started_ms;
static int host_newest_frame;
static int64_t host_newest_ms;
static RoundTrip host_trip;                 // a guest's round trip to its host
static int slot_trips[NET_SLOTS];           // the host's measures of each slot's round trip (0 unknown)
static int64_t own_keys_acked_ms;           // when the host last took more of this guest's keys
static uint32_t events_issued;
static std::vector<uint8_t> out_bytes;   // reused: no allocation once it has grown
static int64_t finishing_since = -1;
static int host_way = WAY_DIRECT;           // a guest's: how its host is reached
static bool code_told;                      // the host has printed the coordinator's code

static void list_at_coordinator();
static Endpoint peer_endpoint(int peer) { return Endpoint{ntohl(transport_peer_ip(peer)), (uint16_t)transport_peer_port(peer)}; }

// The one line that says how a machine is reached, and the round trip.
static void print_reach(const char* who, int way, int round_trip_ms) {
    printf("velmora: %s reached %s, round trip %d ms\n", who, way_name(way), round_trip_ms);
    fflush(stdout);
}

static bool is_host() { return net.options.role == NET_HOST; }

static void send_packet(int peer, const Packet& packet, bool reliable) {
    write_packet(packet, out_bytes);
    transport_send(peer, reliable, out_bytes.data(), out_bytes.size());
}

static void note_hash(NetCore::HashNote* notes, int frame, uint64_t hash) {
    NetCore::HashNote* slot = &notes[0];
    for (int i = 0; i < 8; i++)
        if (notes[i].frame < slot->frame) slot = &notes[i];
    *slot = NetCore::HashNote{frame, hash};
}

static bool find_hash(const NetCore::HashNote* notes, int frame, uint64_t& hash) {
    for (int i = 0; i < 8; i++)
        if (notes[i].frame == frame && frame > 0) {
            hash = notes[i].hash;
            return true;
        }
    return false;
}

// ---- desync

// This machine's game went apart from the host's: it leaves the online game
// with a line and keeps its record, so the fault can be replayed. The host's
// game, and everyone else's, goes on.
static void leave_on_desync(int frame, bool tell_host) {
    if (net.finished) return;
    if (tell_host && host_peer >= 0) {
        Packet p;
        p.kind = PACKET_DESYNC;
        p.frame = frame;
        send_packet(host_peer, p, true);
        transport_flush();
    }
    fprintf(stderr, "velmora: this machine's game went apart from the host's at frame %d (desync): it leaves the online game\n",
            frame);
    end_online_game(PHRASE_DESYNC, "", net.options.role != NET_WATCHER, 1);
}

static void put_out(int peer, const char* why);

// The host never stops on a peer's word: a peer whose game went apart from
// the host's is told so and put out (its seat to the computer).
static void put_out_for_desync(int peer, int frame) {
    Packet p;
    p.kind = PACKET_DESYNC;
    p.frame = frame;
    send_packet(peer, p, true);
    std::string why = "its game went apart from the host's at frame " + std::to_string(frame) + " (desync)";
    put_out(peer, why.c_str());
}

// ---- the host

static const char* refuse_text(int reason) {
    switch (reason) {
    case REFUSE_WRONG_CODE: return "wrong code";
    case REFUSE_OTHER_VERSION: return "another version of the game";
    case REFUSE_OTHER_DATA: return "another data set";
    case REFUSE_FULL: return "the game is full";
    case REFUSE_WATCHERS_FULL: return "no room for more watchers";
    case REFUSE_TOO_MANY_TRIES: return "too many wrong codes from that address: wait a minute";
    default: return "a malformed greeting";
    }
}

// The line the screen shows for a refusal.
static int refusal_phrase(int reason) { return (int)PHRASE_REFUSED_WRONG_CODE + reason - (int)REFUSE_WRONG_CODE; }

static void refuse(int peer, int reason, const char* name) {
    Packet p;
    p.kind = PACKET_REFUSE;
    p.reason = reason;
    send_packet(peer, p, true);
    transport_disconnect(peer);
    peers[peer].state = PEER_FREE;
    printf("velmora: refused %s (%s): %s\n", transport_peer_text(peer).c_str(), name[0] ? name : "?", refuse_text(reason));
    fflush(stdout);
}

static void put_out(int peer, const char* why) {
    Peer& p = peers[peer];
    printf("velmora: put out %s (%s): %s\n", transport_peer_text(peer).c_str(), p.name[0] ? p.name : "?", why);
    fflush(stdout);
    if (p.state == PEER_PLAYER) {
        int slot = p.slot;
        p.state = PEER_FREE;
        host_depart(slot, why);
    }
    Packet bye;
    bye.kind = PACKET_GOODBYE;
    bye.reason = GOODBYE_DROPPED;
    bye.frame = net.current;
    send_packet(peer, bye, true);
    transport_flush();
    // it leaves once what was sent before (a desync's word, the goodbye) has
    // reached it: dropped at once, those would be lost on the way
    transport_disconnect(peer);
    p.state = PEER_FREE;
}

static void broadcast(const Packet& packet, int except) {
    for (int i = 0; i < MAX_PEERS; i++)
        if (i != except && (peers[i].state == PEER_PLAYER || peers[i].state == PEER_WATCHER)) send_packet(i, packet, true);
}

static void issue_event(int kind, int frame, int slot, const char* name) {
    NetEvent e{};
    e.seq = ++events_issued;
    e.kind = kind;
    e.frame = frame;
    e.slot = slot;
    snprintf(e.name, sizeof e.name, "%s", name);
    add_event(e);
    Packet p;
    p.kind = PACKET_EVENT;
    p.event = e;
    broadcast(p, -1);
}

void host_depart(int slot, const char* why) {
    if (slot <= HOST_SLOT || slot >= NET_SLOTS || !slot_plays(slot, MAX_FRAME)) return;
    // every key the host has of it counts; from the next frame the computer plays its seats
    int last = std::max(slot_track(slot).contiguous, net.confirmed);
    issue_event(EVENT_DEPARTURE, last + 1, slot, slot_track(slot).name);
    printf("velmora: %s has left (%s): the computer plays their seat\n", slot_track(slot).name, why);
    fflush(stdout);
    show_message(PHRASE_HAS_LEFT, slot_track(slot).name);
}

static int players_in() {
    int count = 1;   // the host
    for (const Peer& p : peers) count += p.state == PEER_PLAYER || p.state == PEER_WAITING ? (p.slot >= 0) : 0;
    return count;
}

// A slot nobody plays now, nor in any frame not yet confirmed.
static int free_slot() {
    for (int s = 1; s < NET_SLOTS; s++) {
        bool taken = slot_plays(s, MAX_FRAME);
        for (int i = 0; i < slot_track(s).span_count; i++)
            if (slot_track(s).spans[i].until >= net.confirmed) taken = true;
        for (const Peer& p : peers)
            if ((p.state == PEER_PLAYER || p.state == PEER_WAITING) && p.slot == s) taken = true;
        if (!taken) return s;
    }
    return -1;
}

static void send_welcome(int peer) {
    Peer& p = peers[peer];
    const FrameRecord& base = net.ring[net.confirmed % FRAME_RING];
    Packet w;
    w.kind = PACKET_WELCOME;
    w.slot = p.state == PEER_PLAYER ? p.slot : -1;
    w.start_frame = net.confirmed;
    w.join_frame = net.confirmed + 1;
    w.event_seq_base = events_issued;
    for (const NetEvent& e : net.events) {
        if (e.frame <= net.confirmed || w.event_count == MAX_WELCOME_EVENTS) continue;
        w.events[w.event_count++] = e;
        if (e.kind == EVENT_JOIN && e.slot == w.slot) w.join_frame = e.frame;
    }
    for (int s = 0; s < NET_SLOTS; s++) {
        w.roster[s].member = slot_plays(s, MAX_FRAME);
        memcpy(w.roster[s].name, slot_track(s).name, sizeof w.roster[s].name);
    }
    w.state = base.state.data();
    w.state_size = base.state.size();
    std::vector<uint8_t> bytes;
    write_packet(w, bytes);
    transport_send(peer, true, bytes.data(), bytes.size());
    for (int& ack : p.acks) ack = net.confirmed;
    p.confirmed = net.confirmed;
}

// The shared game must be past its Loading (a joiner loads its own pictures).
static bool host_may_admit() {
    return net.confirmed > 0 && net.ring[net.confirmed % FRAME_RING].state[offsetof(ShellState, scene)] != SCENE_LOADING;
}

// A newcomer with a seat plays from a frame the host decides once the
// newcomer has the shared state and runs with the others: decided sooner,
// the others would wait for keys of a machine still catching up. The lead
// lets word of the join reach it before that frame.
static void join_when_caught_up(int peer, const Packet& in) {
    Peer& p = peers[peer];
    int one_way = round_trip_bound(p.trip, transport_round_trip_ms(peer)) / 2;
    int behind = net.current - in.newest_frame - (one_way * 60 + 999) / 1000;
    if (p.member || p.trip.smoothed_ms < 0 || behind > 3) return;
    p.member = true;
    int lead = std::max(JOIN_LEAD, (one_way * 60 + 999) / 1000 + WINDOW_MARGIN);
    issue_event(EVENT_JOIN, net.current + lead, p.slot, p.name);
    printf("velmora: %s joined from %s\n", p.name, transport_peer_text(peer).c_str());
    print_reach(p.name, crossing_way_of(peer_endpoint(peer)), p.trip.smoothed_ms);
    show_message(PHRASE_HAS_JOINED, p.name);
}

static void admit(int peer) {
    Peer& p = peers[peer];
    p.welcomed_ms = clock_ms();
    if (p.state == PEER_WAITING && p.slot >= 0) {
        p.state = PEER_PLAYER;
        p.member = false;
        printf("velmora: %s is let in from %s\n", p.name, transport_peer_text(peer).c_str());
    } else {
        p.state = PEER_WATCHER;
        printf("velmora: %s is watching from %s\n", p.name, transport_peer_text(peer).c_str());
    }
    fflush(stdout);
    send_welcome(peer);
}

static void host_hello(int peer, const Packet& hello) {
    Peer& p = peers[peer];
    memcpy(p.name, hello.name, sizeof p.name);
    // every guest through the relay comes from the relay's address: each is
    // counted by the port of its own allocation there
    Endpoint from = peer_endpoint(peer);
    CodeSource source{from.address, crossing_way_of(from) == WAY_RELAYED ? from.port : (uint16_t)0};
    int64_t now = clock_ms();
    if (!may_try_code(source, now)) return refuse(peer, REFUSE_TOO_MANY_TRIES, p.name);
    if (hello.answer != code_answer(net.code, p.nonce)) {
        count_wrong_code(source, now);
        return refuse(peer, REFUSE_WRONG_CODE, p.name);
    }
    if (strcmp(hello.game_version, VELMORA_VERSION) != 0) return refuse(peer, REFUSE_OTHER_VERSION, p.name);
    if (hello.data_hash != data_set_hash_value()) return refuse(peer, REFUSE_OTHER_DATA, p.name);
    int watchers = 0;
    for (const Peer& other : peers) watchers += other.state == PEER_WATCHER || (other.state == PEER_WAITING && other.slot < 0);
    if (hello.role == ROLE_WATCHER && watchers >= MAX_WATCHERS) return refuse(peer, REFUSE_WATCHERS_FULL, p.name);
    int slot = -1;
    if (hello.role == ROLE_PLAYER) {
        slot = players_in() < NET_SLOTS ? free_slot() : -1;
        if (slot < 0) return refuse(peer, REFUSE_FULL, p.name);
    }
    p.state = PEER_WAITING;
    p.slot = slot;
    transport_trust(peer);   // it knows the code: no longer a stranger at the door
    if (host_may_admit()) admit(peer);
}

static void host_input(int peer, const Packet& in) {
    Peer& p = peers[peer];
    if (p.state == PEER_WATCHER && in.block_count > 0) return put_out(peer, "keys from a watcher");
    for (int b = 0; b < in.block_count; b++) {
        const InputBlock& block = in.blocks[b];
        if (block.slot != p.slot) return put_out(peer, "keys for a seat it does not play");
        if (block.first + block.count - 1 > net.confirmed + MAX_AHEAD) return put_out(peer, "keys for a frame far outside the window");
        for (int i = 0; i < block.count; i++)
            if (block.first + i > net.confirmed) store_key(p.slot, block.first + i, block.keys[i], 0);
    }
    memcpy(p.acks, in.acks, sizeof p.acks);
    p.confirmed = in.confirmed_frame;
    note_round_trip(p.trip, in);
    if (p.state == PEER_PLAYER) join_when_caught_up(peer, in);
}

static void host_received(int peer, const uint8_t* bytes, size_t size) {
    Peer& p = peers[peer];
    p.heard_ms = clock_ms();
    // a newcomer of another protocol version is told so, not just put out
    if (p.state == PEER_NEW && size >= 2 && bytes[0] == PACKET_HELLO && bytes[1] != PROTOCOL_VERSION)
        return refuse(peer, REFUSE_OTHER_VERSION, "");
    Packet in;
    if (!read_packet(bytes, size, in)) {
        if (p.state == PEER_NEW) return refuse(peer, REFUSE_MALFORMED, "");
        return put_out(peer, "a malformed packet");
    }
    if (in.kind == PACKET_GOODBYE && (p.state == PEER_PLAYER || p.state == PEER_WATCHER || p.state == PEER_WAITING)) {
        if (p.state == PEER_PLAYER) host_depart(p.slot, "said goodbye");
        transport_disconnect(peer);
        p.state = PEER_FREE;
        return;
    }
    switch (p.state) {
    case PEER_NEW:
        if (in.kind != PACKET_HELLO) return refuse(peer, REFUSE_MALFORMED, "");
        return host_hello(peer, in);
    case PEER_WAITING:
        return;   // nothing counts before it is in
    case PEER_PLAYER:
    case PEER_WATCHER:
        if (in.kind == PACKET_INPUT) return host_input(peer, in);
        if (in.kind == PACKET_HASH) {
            // compared now when the host has its own, else when it confirms that frame
            note_hash(p.hashes, in.frame, in.hash);
            uint64_t mine;
            if (find_hash(net.own_hashes, in.frame, mine) && mine != in.hash) return put_out_for_desync(peer, in.frame);
            return;
        }
        if (in.kind == PACKET_DESYNC) {
            std::string why = "it says its game went apart at frame " + std::to_string(in.frame) + " (desync)";
            return put_out(peer, why.c_str());
        }
        return put_out(peer, "a packet only the host may send");
    }
}

static void host_event(const TransportEvent& e) {
    if (e.peer < 0 || e.peer >= MAX_PEERS) return;
    Peer& p = peers[e.peer];
    if (e.kind == TRANSPORT_CONNECTED) {
        p = Peer{};
        p.state = PEER_NEW;
        p.slot = -1;
        p.since_ms = p.heard_ms = clock_ms();
        Packet challenge;
        challenge.kind = PACKET_CHALLENGE;
        if (!make_nonce(p.nonce)) return transport_drop(e.peer);
        memcpy(challenge.nonce, p.nonce, NONCE_BYTES);
        snprintf(challenge.game_version, sizeof challenge.game_version, "%s", VELMORA_VERSION);
        send_packet(e.peer, challenge, true);
    } else if (e.kind == TRANSPORT_DISCONNECTED) {
        if (p.state == PEER_PLAYER) host_depart(p.slot, "lost");
        p.state = PEER_FREE;
    } else if (e.kind == TRANSPORT_OVERSIZED) {
        // refused before a byte of it was kept
        if (p.state == PEER_NEW) refuse(e.peer, REFUSE_MALFORMED, "");
        else if (p.state == PEER_FREE) transport_drop(e.peer);
        else put_out(e.peer, "a packet larger than any the game sends");
    } else if (e.kind == TRANSPORT_RECEIVED && p.state != PEER_FREE) {
        host_received(e.peer, e.data, e.size);
    }
}

// A newcomer still taking in its welcome (a large packet, slow on a busy
// line) sends nothing of the game yet, only ENet's acknowledgements: it is
// silent only once those stop too. Catching up has its own limit.
static bool taking_welcome(int peer) {
    const Peer& p = peers[peer];
    return p.heard_ms <= p.welcomed_ms && transport_quiet_ms(peer) <= SILENT_MS;
}

static void host_check_peers() {
    int64_t now = clock_ms();
    for (int i = 0; i < MAX_PEERS; i++) {
        Peer& p = peers[i];
        if (p.state == PEER_NEW && now - p.since_ms > HELLO_WAIT_MS) {
            transport_drop(i);
            p.state = PEER_FREE;
        } else if (p.state == PEER_WAITING && host_may_admit()) {
            admit(i);
        } else if ((p.state == PEER_PLAYER || p.state == PEER_WATCHER) && now - p.heard_ms > SILENT_MS &&
                   !taking_welcome(i)) {
            put_out(i, "silent for five seconds");
        } else if (p.state == PEER_PLAYER && !p.member && now - p.welcomed_ms > CATCH_UP_WAIT_MS) {
            put_out(i, "it could not catch up with the game");
        } else if (p.state == PEER_WATCHER && p.confirmed < net.current - INPUT_RING / 2) {
            // the keys it still needs are no longer kept
            put_out(i, "a watcher too far behind");
        }
    }
}

// ---- a guest or watcher

// A guest's end, with its line; before it was in the game (refused, no
// answer) the phrase stays on the screen until the player has read it. A
// player keeps the record of a game that got as far as a match (a set-up
// alone is not worth a file).
static void guest_leaves_with(int phrase, const char* line, int status) {
    fprintf(stderr, "velmora: %s\n", line);
    note_end_line(line);
    bool keep_record = phrase >= 0 && net.in_game && net.options.role != NET_WATCHER && net.match_begun;
    end_online_game(phrase, phrase == PHRASE_NO_ANSWER ? net.join_address.c_str() : "", keep_record, status);
}

static void send_hello() {
    Packet hello;
    hello.kind = PACKET_HELLO;
    hello.role = net.options.role == NET_WATCHER ? ROLE_WATCHER : ROLE_PLAYER;
    snprintf(hello.game_version, sizeof hello.game_version, "%s", VELMORA_VERSION);
    hello.data_hash = data_set_hash_value();
    snprintf(hello.name, sizeof hello.name, "%s", net.options.name.c_str());
    hello.answer = code_answer(net.code, host_nonce);
    send_packet(host_peer, hello, true);
    guest_state = GUEST_HELLO_SENT;
}

static void guest_input(const Packet& in) {
    for (int b = 0; b < in.block_count; b++) {
        const InputBlock& block = in.blocks[b];
        if (block.slot == net.own_slot) continue;   // its own keys it knows better
        if (block.first + block.count - 1 > net.confirmed + MAX_AHEAD) {
            session_say_goodbye(GOODBYE_LEAVING);
            return guest_leaves_with(PHRASE_HOST_LEFT, "the host sent keys far outside the window: leaving", 1);
        }
        for (int i = 0; i < block.count; i++)
            if (block.first + i > net.confirmed) store_key(block.slot, block.first + i, block.keys[i], block.event_seq[i]);
    }
    // the host's word as it stands: it may go back, when this machine's span
    // opens at a frame the host had counted as known while it did not play
    if (net.own_slot >= 0) {
        if (in.acks[net.own_slot] > host_acks_of_own) own_keys_acked_ms = clock_ms();
        host_acks_of_own = in.acks[net.own_slot];
    }
    note_round_trip(host_trip, in);
    memcpy(slot_trips, in.round_trips, sizeof slot_trips);
    if (in.newest_frame > host_newest_frame) {
        host_newest_frame = in.newest_frame;
        host_newest_ms = clock_ms();
    }
}

static void enter_shared_game();

static void guest_received(const uint8_t* bytes, size_t size) {
    host_heard_ms = clock_ms();
    Packet in;
    if (!read_packet(bytes, size, in)) {
        // a host of another version still says why in a refusal or a challenge
        return guest_leaves_with(PHRASE_HOST_LEFT, "the host sent a malformed packet: leaving", 1);
    }
    switch (in.kind) {
    case PACKET_CHALLENGE:
        if (guest_state != GUEST_CONNECTED) return;
        memcpy(host_nonce, in.nonce, NONCE_BYTES);
        if (strcmp(in.game_version, VELMORA_VERSION) != 0)
            fprintf(stderr, "velmora: the host runs version %s of the game, this is %s\n", in.game_version, VELMORA_VERSION);
        send_hello();
        break;
    case PACKET_REFUSE: {
        std::string line = std::string("the host refused to let this machine in: ") + refuse_text(in.reason);
        return guest_leaves_with(refusal_phrase(in.reason), line.c_str(), 1);
    }
    case PACKET_WELCOME:
        if (guest_state != GUEST_HELLO_SENT) return;
        // the game starts at once: the host's next packets (its events) build on it
        welcome_bytes.assign(bytes, bytes + size);
        guest_state = GUEST_WELCOMED;
        enter_shared_game();
        break;
    case PACKET_INPUT:
        if (guest_state == GUEST_IN_GAME) guest_input(in);
        break;
    case PACKET_EVENT:
        if (guest_state != GUEST_IN_GAME || in.event.seq <= net.events_received) return;
        if (in.event.seq != net.events_received + 1 || in.event.frame <= net.confirmed)
            return guest_leaves_with(PHRASE_HOST_LEFT, "the host's events went out of order: leaving", 1);
        add_event(in.event);
        if (in.event.kind == EVENT_JOIN) show_message(PHRASE_HAS_JOINED, in.event.name);
        else show_message(PHRASE_HAS_LEFT, in.event.name);
        break;
    case PACKET_HASH: {
        // a guest compares with the host's hashes alone
        note_hash(net.heard_hashes, in.frame, in.hash);
        uint64_t mine;
        if (find_hash(net.own_hashes, in.frame, mine) && mine != in.hash) leave_on_desync(in.frame, true);
        break;
    }
    case PACKET_DESYNC:
        leave_on_desync(in.frame, false);
        break;
    case PACKET_GOODBYE:
        if (in.reason == GOODBYE_GAME_ENDED)
            return guest_leaves_with(PHRASE_HOST_ENDED, "the host has ended the online game", 0);
        if (in.reason == GOODBYE_DROPPED) return guest_leaves_with(PHRASE_PUT_OUT, "the host put this machine out", 1);
        return guest_leaves_with(PHRASE_HOST_LEFT, "the host has left: the online game is over", 0);
    default:
        return guest_leaves_with(PHRASE_HOST_LEFT, "the host sent a packet only a guest may send: leaving", 1);
    }
}

// The shared game begins here: the host's state after its confirmed frame,
// the machines that play from the frame after it, and the host's events still to come.
static void enter_shared_game() {
    Packet w;
    if (!read_packet(welcome_bytes.data(), welcome_bytes.size(), w) || w.kind != PACKET_WELCOME)
        return guest_leaves_with(refusal_phrase(REFUSE_MALFORMED), "the host's welcome did not read whole: leaving", 1);
    if (w.state_size != game_state_size())
        return guest_leaves_with(refusal_phrase(REFUSE_OTHER_VERSION),
                                 "the host's game does not fit this one (another build of the game?)", 1);
    if ((w.slot < 0) != (net.options.role == NET_WATCHER))
        return guest_leaves_with(refusal_phrase(REFUSE_MALFORMED), "the host gave this machine the wrong kind of place", 1);
    restore_game_state(w.state);
    if (!online_game())
        return guest_leaves_with(refusal_phrase(REFUSE_MALFORMED), "the host's game is not an online game", 1);
    net.own_slot = w.slot;
    for (int s = 0; s < NET_SLOTS; s++) {
        SlotTrack& t = slot_track(s);
        memset(&t, 0, sizeof t);
        memcpy(t.name, w.roster[s].name, sizeof t.name);
        if (online_state.member[s]) {
            t.spans[0] = Span{1, MAX_FRAME};
            t.span_count = 1;
        }
    }
    net.confirmed = net.current = w.start_frame;
    net.events.clear();
    for (int i = 0; i < w.event_count; i++) add_event(w.events[i]);
    net.events_received = w.event_seq_base;
    start_frames(w.start_frame);
    net.record = online_record_head() + online_record_start(w.start_frame, w.state, w.state_size);
    if (net.record_file) fputs(net.record.c_str(), net.record_file);
    host_acks_of_own = w.start_frame;
    welcome_bytes.clear();
    welcome_bytes.shrink_to_fit();
    guest_state = GUEST_IN_GAME;
    net.in_game = true;
    net.ever_in_game = true;
    if (net.options.role == NET_WATCHER) {
        stop_storing_saves();
        printf("velmora: watching the game at %s\n", net.join_address.c_str());
    } else {
        printf("velmora: joined the game at %s as seat %d\n", net.join_address.c_str(), w.slot + 1);
    }
    print_reach("the host", host_way, transport_round_trip_ms(host_peer));
}

static void guest_event(const TransportEvent& e) {
    if (e.kind == TRANSPORT_CONNECTED) {
        host_peer = e.peer;
        host_heard_ms = clock_ms();
        guest_state = GUEST_CONNECTED;
    } else if (e.kind == TRANSPORT_DISCONNECTED) {
        if (guest_state == GUEST_CONNECTING)
            return guest_leaves_with(PHRASE_NO_ANSWER, ("no answer from " + net.join_address).c_str(), 1);
        guest_leaves_with(PHRASE_HOST_LEFT, "the host has left: the online game is over", 0);
    } else if (e.kind == TRANSPORT_RECEIVED && e.peer == host_peer) {
        guest_received(e.data, e.size);
    } else if (e.kind == TRANSPORT_OVERSIZED) {
        session_say_goodbye(GOODBYE_LEAVING);
        guest_leaves_with(PHRASE_HOST_LEFT, "the host sent a packet larger than any the game sends: leaving", 1);
    }
}

// ---- both

bool session_start(std::string& error) {
    // a game started after another in the same run starts from nothing
    for (Peer& p : peers) p = Peer{};
    events_issued = 0;
    finishing_since = -1;
    started_ms = clock_ms();
    host_peer = -1;
    host_newest_frame = 0;
    host_newest_ms = 0;
    host_acks_of_own = 0;
    host_heard_ms = 0;
    memset(host_nonce, 0, sizeof host_nonce);
    welcome_bytes.clear();
    host_trip = RoundTrip{};
    memset(slot_trips, 0, sizeof slot_trips);
    own_keys_acked_ms = 0;
    host_way = WAY_DIRECT;
    code_told = false;
    if (is_host()) {
        if (!transport_open_host(net.options.port, error)) return false;
        net.options.port = transport_bound_port();
        if (!net.options.coordinator.empty()) list_at_coordinator();
        return true;
    }
    guest_state = GUEST_LOADING;
    return transport_open_client(net.options.address, net.options.port, error);
}

// ---- crossing routers

static CrossingSetup crossing_setup() {
    CrossingSetup setup;
    setup.game_version = VELMORA_VERSION;
    setup.own = own_endpoints(transport_bound_port());
    setup.relay = net.options.relay;
    setup.locator = net.options.locator;
    return setup;
}

// The host lists its game; without the coordinator it is still open by address.
static void list_at_coordinator() {
    std::string locator, code;
    if (!parse_game_code("AAAAAA-" + written_code(net.code), locator, code)) {
        printf("velmora: a code through the coordinator is %d symbols of %s: players can join by address only\n",
               JOIN_CODE_LENGTH, CODE_SYMBOLS);
        fflush(stdout);
        return;
    }
    crossing_start_host(crossing_setup(), clock_ms());
    // the router's own port for the game, where it gives one (its own thread)
    if (net.options.port_mapping) port_mapping_start(net.options.port);
    std::string why;
    if (!transport_open_coordinator(net.options.coordinator, net.options.coordinator_port, why)) {
        printf("velmora: %s: players can join by address only\n", why.c_str());
        fflush(stdout);
    }
}

static void host_crossing() {
    if (!crossing_active()) return;
    PortMapping mapping = port_mapping_now();
    if (mapping.state == MAPPING_MAPPED) crossing_port_mapped(mapping.external, clock_ms());
    std::string notice = crossing_take_notice();
    if (!notice.empty()) printf("velmora: %s\n", notice.c_str());
    if (!code_told && !crossing_locator().empty()) {
        code_told = true;
        net.game_code = crossing_locator() + "-" + written_code(net.code);
        printf("velmora: players anywhere join with: velmora --join %s%s\n", net.game_code.c_str(),
               net.options.coordinator_given ? (" --coordinator " + net.options.coordinator + ":" +
                                                std::to_string(net.options.coordinator_port)).c_str()
                                             : "");
    }
    fflush(stdout);
}

// A guest with a code asks the coordinator where the game is.
static void start_finding() {
    guest_state = GUEST_FINDING;
    crossing_start_guest(crossing_setup(), clock_ms());
    std::string why;
    if (!transport_open_coordinator(net.options.coordinator, net.options.coordinator_port, why))
        return guest_leaves_with(PHRASE_NO_ANSWER, why.c_str(), 1);
    printf("velmora: loaded; finding the game of that code through %s:%d\n", net.options.coordinator.c_str(),
           net.options.coordinator_port);
    fflush(stdout);
}

static void guest_finding() {
    Endpoint at;
    std::string why;
    int state = crossing_guest_state(at, host_way, why);
    if (state == CROSSING_FAILED)
        return guest_leaves_with(PHRASE_NO_ANSWER, ("cannot reach the game of that code: " + why).c_str(), 1);
    if (state != CROSSING_FOUND) return;
    transport_set_host(at);
    net.join_address = endpoint_text(at);
    printf("velmora: found the game at %s (%s); %s\n", net.join_address.c_str(), way_name(host_way),
           net.options.role == NET_WATCHER ? "watching" : "joining");
    fflush(stdout);
    guest_state = GUEST_CONNECTING;
    started_ms = clock_ms();
    transport_connect();
}

void session_pump() {
    TransportEvent e;
    while (!net.finished && transport_poll(e)) {
        if (is_host()) host_event(e);
        else guest_event(e);
    }
    if (net.finished) return;
    int64_t now = clock_ms();
    if (is_host()) {
        std::string line;
        if (transport_door_report(line)) {
            printf("velmora: %s\n", line.c_str());
            fflush(stdout);
        }
        host_crossing();
        return host_check_peers();
    }
    if (guest_state == GUEST_LOADING && scene != SCENE_LOADING && !net.options.locator.empty()) start_finding();
    if (guest_state == GUEST_FINDING) return guest_finding();
    if (guest_state == GUEST_LOADING && scene != SCENE_LOADING) {
        guest_state = GUEST_CONNECTING;
        started_ms = now;
        printf("velmora: loaded; %s the game at %s\n", net.options.role == NET_WATCHER ? "watching" : "joining",
               net.join_address.c_str());
        fflush(stdout);
        transport_connect();
    }
    if (guest_state == GUEST_CONNECTING && now - started_ms > CONNECT_WAIT_MS)
        return guest_leaves_with(PHRASE_NO_ANSWER, ("no answer from " + net.join_address).c_str(), 1);
    // the welcome may take a while on a busy line: the host is silent while
    // it waits only once nothing at all comes from it
    bool welcome_coming = guest_state == GUEST_HELLO_SENT && transport_quiet_ms(host_peer) <= SILENT_MS;
    if (guest_state >= GUEST_CONNECTED && now - host_heard_ms > SILENT_MS && !welcome_coming)
        return guest_leaves_with(PHRASE_HOST_LEFT, "the host has been silent for five seconds: the online game is over", 0);

}

void session_wait(int ms) {
    TransportEvent e;
    if (!net.finished && transport_poll(e, ms)) {
        if (is_host()) host_event(e);
        else guest_event(e);
    }
}

// The frame a remote machine is at now, from its last word and the time since.
int session_host_frame_now() {
    if (host_newest_ms == 0) return net.current;
    int64_t ms = clock_ms() - host_newest_ms + round_trip_bound(host_trip, transport_round_trip_ms(host_peer)) / 2;
    return host_newest_frame + (int)(ms * 60 / 1000);
}

static void fill_block(InputBlock& block, int slot, int after, int upto, int limit) {
    block.slot = slot;
    block.first = after + 1;
    block.count = 0;
    const SlotTrack& t = slot_track(slot);
    for (int f = after + 1; f <= upto && block.count < limit; f++) {
        int i = f % INPUT_RING;
        if (t.frame_at[i] != f) {
            if (slot_plays(slot, f)) break;   // a gap: the rest waits
            block.keys[block.count] = 0;
            block.event_seq[block.count++] = 0;
            continue;
        }
        block.keys[block.count] = t.keys[i];
        block.event_seq[block.count++] = t.event_seq[i];
    }
}

void session_send_inputs() {
    Packet p;
    p.kind = PACKET_INPUT;
    p.newest_frame = net.current;
    p.confirmed_frame = net.confirmed;
    for (int s = 0; s < NET_SLOTS; s++) p.acks[s] = std::min(slot_track(s).contiguous, MAX_FRAME);
    if (is_host()) {
        for (const Peer& peer : peers)
            if (peer.state == PEER_PLAYER && peer.slot > HOST_SLOT)
                p.round_trips[peer.slot] = std::min(65535, round_trip_bound(peer.trip, 0));
        for (int i = 0; i < MAX_PEERS; i++) {
            Peer& peer = peers[i];
            if (peer.state != PEER_PLAYER && peer.state != PEER_WATCHER) continue;
            stamp_packet(peer.trip, p);
            p.block_count = 0;
            for (int s = 0; s < NET_SLOTS; s++) {
                if (s == peer.slot || !slot_plays_after(s, peer.acks[s])) continue;
                int upto = s == HOST_SLOT ? net.current : std::min(slot_track(s).contiguous, net.current + MAX_AHEAD / 2);
                // never past what the receiver takes: a watcher may run far behind
                upto = std::min(upto, peer.confirmed + MAX_AHEAD - 1);
                InputBlock& block = p.blocks[p.block_count];
                int after = std::max(peer.acks[s], net.confirmed - INPUT_RING / 2);
                fill_block(block, s, after, upto, MAX_BLOCK_FRAMES);
                if (block.count > 0) p.block_count++;
            }
            send_packet(i, p, false);
        }
    } else if (guest_state == GUEST_IN_GAME) {
        stamp_packet(host_trip, p);
        if (net.own_slot > HOST_SLOT) {
            // its own keys of the frames it has run: before its seat's first
            // frame is decided, every later frame counts as known (and empty),
            // and keys sent that far ahead would read as hostile
            int upto = std::min(slot_track(net.own_slot).contiguous, net.current);
            fill_block(p.blocks[0], net.own_slot, host_acks_of_own, upto, MAX_BLOCK_FRAMES);
            p.block_count = p.blocks[0].count > 0 ? 1 : 0;
        }
        send_packet(host_peer, p, false);
    }
    transport_flush();
}

// The slowest way a key takes to reach this machine: from a guest to the
// host, and from a guest through the host to another guest. A machine not
// yet measured counts with ENet's own guess (which starts high).
void session_update_window() {
    int path_ms = 0;
    if (is_host()) {
        for (int i = 0; i < MAX_PEERS; i++)
            if (peers[i].state == PEER_PLAYER)
                path_ms = std::max(path_ms, round_trip_bound(peers[i].trip, transport_round_trip_ms(i)) / 2);
    } else if (guest_state == GUEST_IN_GAME) {
        int own = round_trip_bound(host_trip, transport_round_trip_ms(host_peer));
        int other = 0;
        for (int s = HOST_SLOT + 1; s < NET_SLOTS; s++)
            if (s != net.own_slot && slot_plays(s, MAX_FRAME)) other = std::max(other, slot_trips[s] > 0 ? slot_trips[s] : own);
        path_ms = (own + other) / 2;
    }
    net.window = prediction_window_for(path_ms);
}

// A guest hears only the host: when the host is quiet, or has stopped taking
// this guest's keys, the hold-up is on the way to the host, whatever keys
// are missing here.
constexpr int QUIET_MS = 500;
int session_waiting_for_slot() {
    int slot = slot_holding_up(net.confirmed + 1);
    if (is_host() || slot == HOST_SLOT) return slot;
    int64_t now = clock_ms();
    bool host_quiet = now - host_heard_ms > QUIET_MS;
    bool keys_stuck = net.own_slot > HOST_SLOT && host_acks_of_own < net.confirmed + 1 && now - own_keys_acked_ms > QUIET_MS;
    return host_quiet || keys_stuck ? HOST_SLOT : slot;
}

// Guests admitted with a seat of their own.
int session_guests_joined() {
    int count = 0;
    for (const Peer& p : peers) count += p.state == PEER_PLAYER && p.slot >= 0 && p.member;
    return count;
}

// The frame of the watcher furthest behind (the host's own confirmed one when none watches).
int session_slowest_watcher() {
    int slowest = net.confirmed;
    for (const Peer& p : peers)
        if (p.state == PEER_WATCHER && p.confirmed < slowest) slowest = p.confirmed;
    return slowest;
}

// A machine that stops at a set frame waits until the others have what they
// need from it: the host until every player and watcher has confirmed that
// frame, a guest until the host has all its keys up to it.
bool session_others_done(int frame) {
    if (finishing_since < 0) finishing_since = clock_ms();
    if (clock_ms() - finishing_since > FINISH_WAIT_MS) return true;
    if (!is_host()) return net.own_slot <= HOST_SLOT || host_acks_of_own >= frame;
    for (const Peer& p : peers)
        if ((p.state == PEER_PLAYER || p.state == PEER_WATCHER) && p.confirmed < frame) return false;
    return true;
}

void session_frame_confirmed(int frame, const FrameRecord& record) {
    if (frame % HASH_PERIOD == 0) {
        uint64_t hash = hash_game_state(record.state.data(), record.state.size());
        note_hash(net.own_hashes, frame, hash);
        Packet p;
        p.kind = PACKET_HASH;
        p.frame = frame;
        p.hash = hash;
        uint64_t theirs;
        if (is_host()) {
            broadcast(p, -1);
            for (int i = 0; i < MAX_PEERS; i++)
                if ((peers[i].state == PEER_PLAYER || peers[i].state == PEER_WATCHER) &&
                    find_hash(peers[i].hashes, frame, theirs) && theirs != hash)
                    put_out_for_desync(i, frame);
        } else {
            send_packet(host_peer, p, true);
            if (find_hash(net.heard_hashes, frame, theirs) && theirs != hash) return leave_on_desync(frame, true);
        }
    }
    if (record.game_over) {
        if (is_host()) {
            session_say_goodbye(GOODBYE_GAME_ENDED);
            end_online_game(-1, "", false, 0);
        } else {
            guest_leaves_with(PHRASE_HOST_ENDED, "the host has ended the online game", 0);
        }
        return;
    }
    if (net.own_slot > HOST_SLOT && record.left_slot == net.own_slot) {
        printf("velmora: this machine has left the online game\n");
        fflush(stdout);
        session_say_goodbye(GOODBYE_LEAVING);
        end_online_game(-1, "", false, 0);
    }
}

void session_say_goodbye(int reason) {
    Packet bye;
    bye.kind = PACKET_GOODBYE;
    bye.reason = reason;
    bye.frame = net.current;
    if (is_host()) {
        for (int i = 0; i < MAX_PEERS; i++)
            if (peers[i].state != PEER_FREE && peers[i].state != PEER_NEW) {
                send_packet(i, bye, true);
                transport_disconnect(i);
                peers[i].state = PEER_FREE;
            }
    } else if (host_peer >= 0) {
        send_packet(host_peer, bye, true);
        transport_disconnect(host_peer);
        host_peer = -1;
    }
    transport_flush();
}

void session_stop() {
    // the last words get a moment to leave
    TransportEvent e;
    int64_t until = clock_ms() + 300;
    while (clock_ms() < until) transport_poll(e, 20);
    port_mapping_stop();
    transport_close();
}

std::string session_reach_line() {
    std::string line;
    // the way only: the round trips, which change from moment to moment, are
    // told on standard output when each machine is reached
    auto add = [&](const char* name, int way, int) { line += (line.empty() ? "" : "  ") + std::string(name) + " " + way_name(way); };
    if (!is_host()) {
        if (guest_state == GUEST_IN_GAME) add("host", host_way, host_trip.smoothed_ms >= 0 ? host_trip.smoothed_ms : transport_round_trip_ms(host_peer));
        return line;
    }
    for (int i = 0; i < MAX_PEERS; i++)
        if (peers[i].state == PEER_PLAYER || peers[i].state == PEER_WATCHER)
            add(peers[i].name, crossing_way_of(peer_endpoint(i)), peers[i].trip.smoothed_ms);
    return line;
}

bool session_waiting_to_join() { return !is_host() && guest_state != GUEST_IN_GAME; }
