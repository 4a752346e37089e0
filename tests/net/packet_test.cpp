// SPDX-License-Identifier: GPL-3.0-or-later
// The online packets: every kind reads back as written; anything short, long,
// of another version or out of range is refused whole; names are cleaned.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <functional>
#include "test_support.h"
#include "net/packets.h"
#include "net/net.h"
#include "tools/fuzz/fuzz_packet_input.h"

static const uint8_t STATE[5] = {9, 8, 7, 6, 5};

// Fills the fields of every kind at once, each inside its bound, so one builder serves all kinds
// and each spoil below crosses a single bound: confirmed 425 is under newest 430, join 420 is
// after start 400, the events' frames 420 and 415 are past 400, blocks 0 and 2 are for distinct
// slots and no key reaches 0x1000.
static Packet sample(int kind) {
    Packet p;
    p.kind = kind;
    snprintf(p.game_version, sizeof p.game_version, "1.0.0");
    snprintf(p.name, sizeof p.name, "Mirka");
    for (int i = 0; i < NONCE_BYTES; i++) p.nonce[i] = (uint8_t)(i * 17);
    p.role = ROLE_WATCHER;
    p.data_hash = 0xfedcba9876543210ull;
    p.answer = 0x1122334455667788ull;
    // Goodbye reasons and refusal reasons are separate sets: GOODBYE takes one from its own, every
    // other kind REFUSE_FULL.
    p.reason = kind == PACKET_GOODBYE ? (int)GOODBYE_GAME_ENDED : (int)REFUSE_FULL;
    p.slot = 2;
    p.start_frame = 400;
    p.join_frame = 420;
    p.event_seq_base = 3;
    p.event_count = 2;
    p.events[0] = NetEvent{2, 1, 420, 2, "Mirka"};
    p.events[1] = NetEvent{3, 2, 415, 1, "Quill"};
    p.roster[0] = RosterEntry{1, "host"};
    p.roster[2] = RosterEntry{1, "Mirka"};
    p.state = STATE;
    p.state_size = sizeof STATE;
    p.newest_frame = 430;
    p.confirmed_frame = 425;
    for (int s = 0; s < NET_SLOTS; s++) p.acks[s] = 400 + s;
    p.stamp = 0x01020304;
    p.echo = 0xfffffff0;
    p.echo_hold = 65535;
    for (int s = 0; s < NET_SLOTS; s++) p.round_trips[s] = 100 * s;
    p.block_count = 2;
    // Block 0 carries 0x0FFF, the highest key the reader takes (0x1000 is refused below); block 1
    // leaves its event sequence numbers zero.
    p.blocks[0] = InputBlock{0, 426, 3, {0x0001, 0x0FFF, 0}, {3, 3, 4}};
    p.blocks[1] = InputBlock{2, 421, 2, {0x0080, 0x0002}, {}};
    p.event = p.events[0];
    p.frame = 420;
    p.hash = 0xabcdef0123456789ull;
    return p;
}

static std::vector<uint8_t> bytes_of(const Packet& p) {
    std::vector<uint8_t> bytes;
    write_packet(p, bytes);
    return bytes;
}

// The loop counts on the kinds running without a gap from CHALLENGE to GOODBYE. Writing the read
// packet again must give the same bytes, which holds only if the reader fills every field the
// writer wrote; the version read back is PROTOCOL_VERSION though sample never sets it.
TEST(Packets, EveryKindReadsBackAsWritten) {
    for (int kind = PACKET_CHALLENGE; kind <= PACKET_GOODBYE; kind++) {
        SCOPED_TRACE(kind);
        std::vector<uint8_t> bytes = bytes_of(sample(kind));
        Packet back;
        ASSERT_TRUE(read_packet(bytes.data(), bytes.size(), back));
        EXPECT_EQ(back.kind, kind);
        EXPECT_EQ(back.version, PROTOCOL_VERSION);
        EXPECT_EQ(bytes_of(back), bytes) << "written again, the same bytes";
    }
    // Spot checks on values a narrower field would lose: the 12-bit key 0x0FFF, an echo near the
    // top of 32 bits, and the last slot's ack and round trip.
    Packet input;
    std::vector<uint8_t> bytes = bytes_of(sample(PACKET_INPUT));
    ASSERT_TRUE(read_packet(bytes.data(), bytes.size(), input));
    EXPECT_EQ(input.blocks[0].keys[1], 0x0FFF);
    EXPECT_EQ(input.blocks[0].event_seq[2], 4u);
    EXPECT_EQ(input.blocks[1].first, 421);
    EXPECT_EQ(input.acks[3], 403);
    EXPECT_EQ(input.echo, 0xfffffff0u);
    EXPECT_EQ(input.round_trips[3], 300);
    Packet welcome;
    bytes = bytes_of(sample(PACKET_WELCOME));
    ASSERT_TRUE(read_packet(bytes.data(), bytes.size(), welcome));
    // The state comes back as a pointer and a size: the five bytes must match STATE, not just
    // their count.
    ASSERT_EQ(welcome.state_size, sizeof STATE);
    EXPECT_EQ(memcmp(welcome.state, STATE, sizeof STATE), 0);
    EXPECT_STREQ(welcome.events[1].name, "Quill");
    EXPECT_STREQ(welcome.roster[2].name, "Mirka");
}

// Every prefix, from zero bytes up to one byte short, and the whole packet with one byte appended
// must each fail, so the reader accepts only a packet it consumes exactly to its end.
TEST(Packets, AShortOrLongPacketIsRefusedWhole) {
    for (int kind = PACKET_CHALLENGE; kind <= PACKET_GOODBYE; kind++) {
        std::vector<uint8_t> bytes = bytes_of(sample(kind));
        Packet p;
        for (size_t cut = 0; cut < bytes.size(); cut++)
            EXPECT_FALSE(read_packet(bytes.data(), cut, p)) << "kind " << kind << " cut to " << cut;
        bytes.push_back(0);
        EXPECT_FALSE(read_packet(bytes.data(), bytes.size(), p)) << "kind " << kind << " with a byte more";
    }
    Packet p;
    EXPECT_FALSE(read_packet(nullptr, 0, p));
}

// One byte more in the counted string whose length byte is at `at`: past
// what any writer puts there.
static void lengthen_text(std::vector<uint8_t>& bytes, size_t at) {
    // The added 'x' goes right after the length byte and the count rises by one, so the text stays
    // consistent with its length and only that length crosses the bound.
    bytes.insert(bytes.begin() + (long)at + 1, 'x');
    bytes[at]++;
}

TEST(Packets, FieldsOutOfRangeAreRefused) {
    struct Case {
        const char* what;
        int kind;
        std::function<void(Packet&)> spoil;
        // a spoil no writer makes, applied to the bytes of the packet spoiled
        // above, which must still read: the field is then just one past its bound
        std::function<void(std::vector<uint8_t>&)> spoil_bytes = nullptr;
    };
    // Each case moves one field of a valid sample just across a bound the reader enforces: slot 4
    // is NET_SLOTS, event numbers start at 1, a join at frame 400 equals the start and so is not
    // after it, and an event at 400 is no longer past the state's start.
    const Case cases[] = {
        {"a block for slot 4", PACKET_INPUT, [](Packet& p) { p.blocks[1].slot = 4; }},
        {"two blocks for one slot", PACKET_INPUT, [](Packet& p) { p.blocks[1].slot = 0; }},
        {"keys no machine sends", PACKET_INPUT, [](Packet& p) { p.blocks[1].keys[0] = 0x1000; }},
        {"a block of no frames", PACKET_INPUT, [](Packet& p) { p.blocks[1].count = 0; }},
        {"a block of frame 0", PACKET_INPUT, [](Packet& p) { p.blocks[1].first = 0; }},
        {"a negative frame", PACKET_INPUT, [](Packet& p) { p.newest_frame = -5; }},
        {"a frame past the limit", PACKET_INPUT, [](Packet& p) { p.acks[1] = MAX_FRAME + 1; }},
        {"confirmed past the newest", PACKET_INPUT, [](Packet& p) { p.confirmed_frame = 431; }},
        {"five blocks", PACKET_INPUT, [](Packet& p) { p.block_count = 5; }},
        {"no stamp", PACKET_INPUT, [](Packet& p) { p.stamp = 0; }},
        {"the host's slot joining", PACKET_EVENT, [](Packet& p) { p.event.slot = 0; }},
        {"an event of no kind", PACKET_EVENT, [](Packet& p) { p.event.kind = 3; }},
        {"event number 0", PACKET_EVENT, [](Packet& p) { p.event.seq = 0; }},
        {"a welcome to the host's slot", PACKET_WELCOME, [](Packet& p) { p.slot = 0; }},
        {"a welcome to slot 7", PACKET_WELCOME, [](Packet& p) { p.slot = 7; }},
        {"a welcome to slot 4, one past the last", PACKET_WELCOME, [](Packet& p) { p.slot = NET_SLOTS; }},
        {"a join before the state", PACKET_WELCOME, [](Packet& p) { p.join_frame = 400; }},
        {"an event of a frame the state has passed", PACKET_WELCOME, [](Packet& p) { p.events[1].frame = 400; }},
        {"an empty state", PACKET_WELCOME, [](Packet& p) { p.state_size = 0; }},
        {"a role of 2", PACKET_HELLO, [](Packet& p) { p.role = 2; }},
        {"a refusal of no reason", PACKET_REFUSE, [](Packet& p) { p.reason = 0; }},
        {"a goodbye of reason 9", PACKET_GOODBYE, [](Packet& p) { p.reason = 9; }},
        // the name is the HELLO's last text: its length byte sits before it and the 8-byte answer
        {"a name one byte over", PACKET_HELLO,
         [](Packet& p) { snprintf(p.name, sizeof p.name, "%s", std::string(NAME_BYTES, 'n').c_str()); },
         [](std::vector<uint8_t>& b) { lengthen_text(b, b.size() - 8 - NAME_BYTES - 1); }},
        // the version follows the kind, the protocol version and the nonce
        {"a version one byte over", PACKET_CHALLENGE,
         [](Packet& p) { snprintf(p.game_version, sizeof p.game_version, "%s", std::string(VERSION_BYTES, '9').c_str()); },
         [](std::vector<uint8_t>& b) { lengthen_text(b, 2 + NONCE_BYTES); }},
    };
    for (const Case& c : cases) {
        Packet p = sample(c.kind);
        c.spoil(p);
        std::vector<uint8_t> bytes = bytes_of(p);
        Packet back;
        // Reading the packet first with the string at exactly its limit shows that only the one
        // added byte makes the read fail.
        if (c.spoil_bytes) {
            ASSERT_TRUE(read_packet(bytes.data(), bytes.size(), back)) << c.what << ": at the bound itself";
            c.spoil_bytes(bytes);
        }
        EXPECT_FALSE(read_packet(bytes.data(), bytes.size(), back)) << c.what;
    }
    // a state larger than any game's is refused before it is taken
    std::vector<uint8_t> bytes = bytes_of(sample(PACKET_WELCOME));
    // The state ends the WELCOME and its four-byte size sits right before it; overwriting one byte
    // of that size leaves it disagreeing with the five bytes that follow, and the read must fail
    // without taking them.
    size_t size_at = bytes.size() - sizeof STATE - 4;
    bytes[size_at + 3] = 0x7f;
    Packet back;
    EXPECT_FALSE(read_packet(bytes.data(), bytes.size(), back));
    // a version string with a control character
    Packet hello = sample(PACKET_HELLO);
    // A control character in the version refuses the whole packet, unlike the name, whose odd
    // bytes are only replaced (see the names test below).
    hello.game_version[1] = '\n';
    bytes = bytes_of(hello);
    EXPECT_FALSE(read_packet(bytes.data(), bytes.size(), back));
}

// Byte 1 holds the protocol version, after the kind byte. With it raised, only CHALLENGE and
// REFUSE still read, keeping the foreign number in p.version; every other kind is refused.
TEST(Packets, OnlyChallengeAndRefusalReadAcrossVersions) {
    for (int kind = PACKET_CHALLENGE; kind <= PACKET_GOODBYE; kind++) {
        std::vector<uint8_t> bytes = bytes_of(sample(kind));
        bytes[1] = PROTOCOL_VERSION + 1;
        Packet p;
        bool readable = kind == PACKET_CHALLENGE || kind == PACKET_REFUSE;
        EXPECT_EQ(read_packet(bytes.data(), bytes.size(), p), readable) << kind;
        if (readable) {
            EXPECT_EQ(p.version, PROTOCOL_VERSION + 1);
        }
    }
    // Kind byte 42 with the right version and no body is refused.
    uint8_t unknown[2] = {42, PROTOCOL_VERSION};
    Packet p;
    EXPECT_FALSE(read_packet(unknown, 2, p));
}

TEST(Packets, NamesArePrintableAndShort) {
    Packet hello = sample(PACKET_HELLO);
    std::vector<uint8_t> bytes = bytes_of(hello);
    // the name's bytes follow its length byte: put a bell and a high byte in
    size_t at = bytes.size() - 8 - strlen("Mirka");
    bytes[at] = 7;
    bytes[at + 1] = 0xE9;
    Packet back;
    ASSERT_TRUE(read_packet(bytes.data(), bytes.size(), back));
    EXPECT_STREQ(back.name, "??rka");
    char name[NAME_BYTES + 1];
    // A 33-byte name is cut to NAME_BYTES; the buffer holds one byte more for the terminator.
    clean_name("a very long name indeed, too long", 33, name);
    EXPECT_EQ(strlen(name), (size_t)NAME_BYTES);
}

// Replays each saved file through the fuzz entry point; the test passes by not crashing, and the
// count must be above zero so an empty corpus folder fails rather than passing with nothing run.
TEST(Packets, EveryInputThatEverCrashedTheFuzzerIsHandled) {
    std::string corpus = std::string(VELMORA_SOURCE_DIR) + "/tests/net/corpus";
    int replayed = 0;
    for (const auto& e : std::filesystem::directory_iterator(corpus)) {
        std::string name = e.path().filename().string();
        SCOPED_TRACE(name);
        // rfind from position 0 can match only at the start, so this checks the prefix.
        ASSERT_EQ(name.rfind("packet-", 0), 0u) << "corpus files are named packet-*";
        std::string bytes = read_file(e.path().string());
        fuzz_packet_input((const uint8_t*)bytes.data(), bytes.size());
        replayed++;
    }
    EXPECT_GT(replayed, 0);
}

// The transports refuse anything larger before it is gathered: every packet
// the game sends must fit under those bounds even at its fullest.
TEST(Packets, EveryPacketAtItsFullestFitsTheTransportsBounds) {
    // The fullest INPUT: a block for every slot, each of MAX_BLOCK_FRAMES frames, with every event
    // sequence number at the largest 32-bit value.
    Packet input = sample(PACKET_INPUT);
    input.block_count = NET_SLOTS;
    for (int s = 0; s < NET_SLOTS; s++) {
        input.blocks[s] = InputBlock{s, 1000, MAX_BLOCK_FRAMES, {}, {}};
        for (int i = 0; i < MAX_BLOCK_FRAMES; i++) input.blocks[s].event_seq[i] = 0xffffffffu;
    }
    // The HELLO with its version and name filled to VERSION_BYTES and NAME_BYTES.
    Packet hello = sample(PACKET_HELLO);
    memset(hello.game_version, 'v', VERSION_BYTES);
    memset(hello.name, 'n', NAME_BYTES);
    // Each must still read, so the size checked is that of a packet the reader accepts; INPUT and
    // HELLO are held to LARGEST_PACKET_TO_HOST, the WELCOME below to LARGEST_PACKET.
    for (const Packet* p : {&input, &hello}) {
        std::vector<uint8_t> bytes = bytes_of(*p);
        Packet back;
        ASSERT_TRUE(read_packet(bytes.data(), bytes.size(), back)) << p->kind;
        EXPECT_LE(bytes.size(), LARGEST_PACKET_TO_HOST) << p->kind;
    }
    // The fullest WELCOME: a state of MAX_STATE_BYTES, MAX_WELCOME_EVENTS events and every roster
    // entry filled, each name 16 letters, the length the names test cuts to.
    std::vector<uint8_t> state(MAX_STATE_BYTES, 1);
    Packet welcome = sample(PACKET_WELCOME);
    welcome.state = state.data();
    welcome.state_size = state.size();
    welcome.event_count = MAX_WELCOME_EVENTS;
    // Event numbers start at 1 because 0 is refused, and frames from 500 stay past the sample's
    // start frame of 400.
    for (int i = 0; i < MAX_WELCOME_EVENTS; i++) welcome.events[i] = NetEvent{uint32_t(i + 1), 1, 500 + i, 1, "abcdefghijklmnop"};
    for (RosterEntry& r : welcome.roster) r = RosterEntry{1, "abcdefghijklmnop"};
    std::vector<uint8_t> bytes = bytes_of(welcome);
    Packet back;
    ASSERT_TRUE(read_packet(bytes.data(), bytes.size(), back));
    EXPECT_LE(bytes.size(), LARGEST_PACKET);
}

TEST(Names, LettersAreFoldedToAsciiBeforeTheyTravel) {
    struct Case {
        const char* typed;
        const char* sent;
    };
    // Folding can lengthen a name before the 16-character cut: "Æsa Œdipe Łukasz" becomes "AEsa
    // OEdipe Lukasz", 18 characters, cut to "AEsa OEdipe Luka". A character with no ASCII form
    // gives one '?', as does each broken byte, including each byte of the overlong slash; an empty
    // name becomes "player".
    const Case cases[] = {
        {"Zoë Åström", "Zoe Astrom"},
        {"Ørjan Fußmann", "Orjan Fussmann"},
        {"Æsa Œdipe Łukasz", "AEsa OEdipe Luka"},   // folded, then cut to 16
        {"Şener Ğüneş İlkay", "Sener Gunes Ilka"},
        {"日本", "??"},                             // one '?' a character, not a byte
        {"a\xff" "b\xc3", "a?b?"},                  // broken bytes
        {"\xc0\xaf" "x", "??x"},                    // an overlong slash is no slash
        {"", "player"},
        {"Ilse", "Ilse"},
    };
    for (const Case& c : cases) EXPECT_EQ(clean_player_name(c.typed), c.sent) << c.typed;
}
