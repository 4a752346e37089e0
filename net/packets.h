// SPDX-License-Identifier: GPL-3.0-or-later
// The packets an online game sends over ENet: small, little-endian, each
// starting with its kind and the protocol's version. A packet is read whole
// or not at all: every field is checked against its range, and a packet that
// is short, long, or holds a value out of range is refused as a whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Raised whenever a packet's layout changes. The first two bytes of every
// packet (kind, version) and the whole of CHALLENGE and REFUSE never change,
// so machines of other versions can still tell each other why they differ.
constexpr int PROTOCOL_VERSION = 2;

enum PacketKind {
    PACKET_CHALLENGE = 1,   // host -> newcomer: a nonce to answer with the code
    PACKET_HELLO = 2,       // newcomer -> host: who it is and the answer
    PACKET_REFUSE = 3,      // host -> newcomer: why it may not come in
    PACKET_WELCOME = 4,     // host -> newcomer: its slot and the shared state
    PACKET_INPUT = 5,       // keys by frame, with what the sender has received
    PACKET_EVENT = 6,       // host -> all: a machine joins or departs at a frame
    PACKET_HASH = 7,        // the state hash of a confirmed frame
    PACKET_DESYNC = 8,      // the hashes differed at a frame
    PACKET_GOODBYE = 9,     // the sender leaves (a guest) or ends the game (the host)
};

enum RefuseReason {
    REFUSE_WRONG_CODE = 1,
    REFUSE_OTHER_VERSION = 2,
    REFUSE_OTHER_DATA = 3,
    REFUSE_FULL = 4,
    REFUSE_WATCHERS_FULL = 5,
    REFUSE_TOO_MANY_TRIES = 6,
    REFUSE_MALFORMED = 7,
    REFUSE_LAST = REFUSE_MALFORMED,
};

enum GoodbyeReason {
    GOODBYE_LEAVING = 1,      // a guest or watcher goes; the host: the host leaves
    GOODBYE_GAME_ENDED = 2,   // the host ended the online game from the game
    GOODBYE_DROPPED = 3,      // the host put the receiver out (a bad packet, silence)
    GOODBYE_LAST = GOODBYE_DROPPED,
};

enum PeerRole { ROLE_PLAYER = 0, ROLE_WATCHER = 1 };

constexpr int NET_SLOTS = 4;
constexpr int NAME_BYTES = 16;               // names are printable ASCII, cut to this
constexpr int VERSION_BYTES = 32;
constexpr int NONCE_BYTES = 16;
constexpr int MAX_BLOCK_FRAMES = 64;         // frames of one slot in one INPUT packet
constexpr int MAX_WELCOME_EVENTS = 32;
constexpr int MAX_FRAME = 1 << 30;           // frames are counted far below this
constexpr size_t MAX_STATE_BYTES = 1 << 20;  // the shared state is well under this
// The largest packet of all (a welcome, with the state), and the largest a
// host ever receives (an input packet at its fullest is under 2 KB).
constexpr size_t LARGEST_PACKET = MAX_STATE_BYTES + 4096;
constexpr size_t LARGEST_PACKET_TO_HOST = 4096;

struct NetEvent {
    uint32_t seq;       // the host numbers its events from 1
    int kind;           // EVENT_JOIN or EVENT_DEPARTURE (shell/online_rules.h)
    int frame;
    int slot;
    char name[NAME_BYTES + 1];   // the joining machine's name
};

struct RosterEntry {
    int member;
    char name[NAME_BYTES + 1];
};

struct InputBlock {
    int slot;
    int first;       // the frame of keys[0]
    int count;
    uint16_t keys[MAX_BLOCK_FRAMES];
    uint32_t event_seq[MAX_BLOCK_FRAMES];   // host slot only: events issued up to that frame
};

struct Packet {
    int kind = 0;
    int version = 0;
    // CHALLENGE
    uint8_t nonce[NONCE_BYTES] = {};
    char game_version[VERSION_BYTES + 1] = {};   // also HELLO
    // HELLO
    int role = 0;
    uint64_t data_hash = 0;
    char name[NAME_BYTES + 1] = {};
    uint64_t answer = 0;
    // REFUSE, GOODBYE
    int reason = 0;
    // WELCOME
    int slot = 0;             // -1 for a watcher
    int join_frame = 0;
    int start_frame = 0;      // the frame the state is the state after
    uint32_t event_seq_base = 0;
    int event_count = 0;
    NetEvent events[MAX_WELCOME_EVENTS] = {};
    RosterEntry roster[NET_SLOTS] = {};
    const uint8_t* state = nullptr;   // points into the packet's bytes
    size_t state_size = 0;
    // INPUT
    int newest_frame = 0;
    int confirmed_frame = 0;
    int acks[NET_SLOTS] = {};   // per slot: the highest frame up to which the sender has every key
    // round trips, measured by each pair on its own packets: the sender's
    // clock (ms, never 0), the receiver's last stamp and how long it was held
    uint32_t stamp = 0, echo = 0;
    int echo_hold = 0;
    int round_trips[NET_SLOTS] = {};   // host: what it measured of each slot's machine (ms, 0 unknown)
    int block_count = 0;
    InputBlock blocks[NET_SLOTS] = {};
    // EVENT
    NetEvent event = {};
    // HASH, DESYNC, GOODBYE
    int frame = 0;
    uint64_t hash = 0;
};

// Reads `size` bytes into `packet`; false when they are not one whole valid
// packet of this version (CHALLENGE and REFUSE are read whatever the version).
bool read_packet(const uint8_t* bytes, size_t size, Packet& packet);

// Writes a packet of `packet.kind` from its fields (the version is always
// PROTOCOL_VERSION) and returns its bytes.
void write_packet(const Packet& packet, std::vector<uint8_t>& bytes);

// Keeps printable ASCII of `text` (others become '?'), cut to NAME_BYTES.
void clean_name(const char* text, size_t length, char* name);
