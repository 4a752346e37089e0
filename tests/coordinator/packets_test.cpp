// SPDX-License-Identifier: GPL-3.0-or-later
// The coordinator's packets read back what was written, and refuse as a whole
// anything short, long, of another version or holding a value out of range.
#include "coordinator/coordinator_packets.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

// Each test builds packets with write_coordinator_packet and checks them with
// read_coordinator_packet; some tests patch single bytes of the written form first. sample fills
// every field whatever the kind, so each kind's writer keeps only what it carries. The tests that
// patch bytes depend on the layout: kind at byte 0, protocol at byte 1, then what the kind holds.
// For CO_HOST that is a counted version and then the candidates; for CO_JOIN it is the six locator
// symbols; for CO_REFUSED it is the reason.
constexpr uint32_t ADDRESS = 0xCB00710A;   // 203.0.113.10

// The two candidates keep the source rule checked further down: the LAN one has source 0, and the
// relayed one names ADDRESS as its source.
CoordinatorPacket sample(int kind) {
    CoordinatorPacket p;
    p.kind = kind;
    snprintf(p.game_version, sizeof p.game_version, "1.0.0");
    // Seven bytes are copied: the six locator symbols and the terminating zero.
    memcpy(p.locator, "K7QZ2M", 7);
    p.session = 0x01020304;
    p.token = 0x1122334455667788ull;
    p.observed = Endpoint{ADDRESS, 40000};
    p.candidate_count = 2;
    p.candidates[0] = Candidate{CANDIDATE_LAN, Endpoint{0xC0A80102, 7849}, 0};
    p.candidates[1] = Candidate{CANDIDATE_RELAYED, Endpoint{0xC6336401, 50000}, ADDRESS};
    p.relay = Endpoint{0xC6336401, 3478};
    snprintf(p.user, sizeof p.user, "1767225600:velmora");
    snprintf(p.password, sizeof p.password, "c2VjcmV0");
    p.seconds = 1200;
    p.reason = CR_NO_GAME;
    return p;
}

std::vector<uint8_t> bytes_of(const CoordinatorPacket& p) {
    std::vector<uint8_t> bytes;
    write_coordinator_packet(p, bytes);
    return bytes;
}

TEST(CoordinatorPackets, EveryKindReadsBackWhatWasWrittenAndNoPrefixOrLongerFormReads) {
    // Runs every kind from CO_HOST through CO_LAST, inclusive.
    for (int kind = CO_HOST; kind <= CO_LAST; kind++) {
        SCOPED_TRACE(kind);
        std::vector<uint8_t> bytes = bytes_of(sample(kind));
        CoordinatorPacket back;
        ASSERT_TRUE(read_coordinator_packet(bytes.data(), bytes.size(), back));
        std::vector<uint8_t> again;
        // Writing the packet that was read and comparing bytes shows that each carried field
        // survived, without the test listing which fields a kind carries.
        write_coordinator_packet(back, again);
        EXPECT_EQ(again, bytes);
        // Every strict prefix must fail, starting from the zero-length one.
        for (size_t cut = 0; cut < bytes.size(); cut++)
            EXPECT_FALSE(read_coordinator_packet(bytes.data(), cut, back)) << "cut to " << cut;
        // A single trailing zero byte must also fail, so the reader needs the exact length and
        // does not just stop after the last field.
        bytes.push_back(0);
        EXPECT_FALSE(read_coordinator_packet(bytes.data(), bytes.size(), back)) << "a byte after the last field";
    }
}

// CO_JOINED is used because the checks below expect it to carry the session, token, observed
// endpoint and candidates.
TEST(CoordinatorPackets, FieldsCarryTheirValues) {
    std::vector<uint8_t> bytes = bytes_of(sample(CO_JOINED));
    CoordinatorPacket p;
    ASSERT_TRUE(read_coordinator_packet(bytes.data(), bytes.size(), p));
    EXPECT_EQ(p.session, 0x01020304u);
    EXPECT_EQ(p.token, 0x1122334455667788ull);
    EXPECT_EQ(endpoint_text(p.observed), "203.0.113.10:40000");
    ASSERT_EQ(p.candidate_count, 2);
    EXPECT_EQ(p.candidates[1].kind, CANDIDATE_RELAYED);
    EXPECT_EQ(endpoint_text(p.candidates[1].endpoint), "198.51.100.1:50000");
    EXPECT_EQ(p.candidates[1].source, ADDRESS);
}

// Where the first candidate's bytes lie in a CO_HOST packet: kind, version,
// the counted game version, the count.
size_t first_candidate_at(const std::vector<uint8_t>& bytes) { return 2 + 1 + bytes[2] + 1; }

// Each case spoils one CO_HOST byte stream. For the version "1.0.0", bytes[2] is 5, so
// first_candidate_at gives 2+1+5+1 = 9. The candidate kind is then at 9, the family at 10, the
// address at 11 to 14 and the port at 15 and 16, and the count sits at 8.
TEST(CoordinatorPackets, ValuesOutOfRangeSpoilTheWholePacket) {
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"an IPv6 family byte", [](std::vector<uint8_t>& b) { b[first_candidate_at(b) + 1] = 6; }},
        {"candidate kind 0", [](std::vector<uint8_t>& b) { b[first_candidate_at(b)] = 0; }},
        {"candidate kind past the last", [](std::vector<uint8_t>& b) { b[first_candidate_at(b)] = CANDIDATE_LAST + 1; }},
        {"a public address vouched for by the machine itself",
         [](std::vector<uint8_t>& b) { b[first_candidate_at(b)] = CANDIDATE_PUBLIC; }},
        {"address 0.0.0.0", [](std::vector<uint8_t>& b) { memset(&b[first_candidate_at(b) + 2], 0, 4); }},
        {"a multicast address", [](std::vector<uint8_t>& b) { b[first_candidate_at(b) + 5] = 239; }},
        {"broadcast", [](std::vector<uint8_t>& b) { memset(&b[first_candidate_at(b) + 2], 255, 4); }},
        {"port 0", [](std::vector<uint8_t>& b) { memset(&b[first_candidate_at(b) + 6], 0, 2); }},
        {"more candidates than allowed", [](std::vector<uint8_t>& b) { b[first_candidate_at(b) - 1] = MAX_CANDIDATES + 1; }},
        {"a control byte in the version", [](std::vector<uint8_t>& b) { b[3] = '\n'; }},
        {"another protocol version", [](std::vector<uint8_t>& b) { b[1] = COORDINATOR_PROTOCOL + 1; }},
        {"an unknown kind", [](std::vector<uint8_t>& b) { b[0] = CO_LAST + 1; }},
    };
    // A fresh packet for each case means one spoiled byte never carries over into the next case.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = bytes_of(sample(CO_HOST));
        c.spoil(bytes);
        CoordinatorPacket p;
        EXPECT_FALSE(read_coordinator_packet(bytes.data(), bytes.size(), p)) << c.what;
    }
}

// The first two bad locators differ from the valid sample K7QZ2M only in the last symbol, so O and
// 1 are outside the alphabet.
TEST(CoordinatorPackets, LocatorsAreSixSymbolsOfTheAlphabetAndARelayedCandidateNamesItsSource) {
    for (const char* bad : {"K7QZ2O", "K7QZ21", "k7qz2m", "K7QZ2", "K7QZ2MM"}) {
        CoordinatorPacket p = sample(CO_JOIN);
        EXPECT_FALSE(valid_locator(bad)) << bad;
        std::vector<uint8_t> bytes = bytes_of(p);
        // In a CO_JOIN packet the locator takes bytes 2 to 7. At most LOCATOR_SYMBOLS bytes are
        // copied in, so a longer string fills only those six places.
        memcpy(&bytes[2], bad, std::min<size_t>(strlen(bad), LOCATOR_SYMBOLS));
        // Only six-symbol strings can be checked on the wire. "K7QZ2MM" cut to six would be the
        // valid "K7QZ2M", and "K7QZ2" would leave the old last symbol in place, so these two are
        // checked through valid_locator alone.
        if (strlen(bad) == LOCATOR_SYMBOLS) {
            EXPECT_FALSE(read_coordinator_packet(bytes.data(), bytes.size(), p)) << bad;
        }
    }
    CoordinatorPacket p = sample(CO_CANDIDATES);
    // A relayed candidate with no source must spoil the whole packet.
    p.candidates[1].source = 0;
    std::vector<uint8_t> bytes = bytes_of(p);
    EXPECT_FALSE(read_coordinator_packet(bytes.data(), bytes.size(), p));
    p = sample(CO_CANDIDATES);
    p.candidates[0].source = ADDRESS;   // only a relayed candidate has one
    bytes = bytes_of(p);
    EXPECT_FALSE(read_coordinator_packet(bytes.data(), bytes.size(), p));
}

// The protocol byte is set to 99 and the refusal still reads. Byte 2 holds the reason, and a
// reason past CR_LAST is refused even here.
TEST(CoordinatorPackets, ARefusalReadsWhateverTheVersionSoVersionsCanSayTheyDiffer) {
    std::vector<uint8_t> bytes = bytes_of(sample(CO_REFUSED));
    bytes[1] = 99;
    CoordinatorPacket p;
    ASSERT_TRUE(read_coordinator_packet(bytes.data(), bytes.size(), p));
    EXPECT_EQ(p.reason, CR_NO_GAME);
    bytes[2] = CR_LAST + 1;
    EXPECT_FALSE(read_coordinator_packet(bytes.data(), bytes.size(), p));
}

}  // namespace
