// SPDX-License-Identifier: GPL-3.0-or-later
// The relay client's messages: the published STUN test vector reads with its
// mapped address, integrity and fingerprint; what is written reads back and
// checks under its key only; anything torn or tampered with is refused.
#include "net/stun.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

// RFC 5769's sample IPv4 response (password "VOgYmcXo6WrTqBz/QlBxDz").
const uint8_t SAMPLE_RESPONSE[] = {
    0x01, 0x01, 0x00, 0x3c, 0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86,
    0xfa, 0x87, 0xdf, 0xae, 0x80, 0x22, 0x00, 0x0b, 0x74, 0x65, 0x73, 0x74, 0x20, 0x76, 0x65, 0x63,
    0x74, 0x6f, 0x72, 0x20, 0x00, 0x20, 0x00, 0x08, 0x00, 0x01, 0xa1, 0x47, 0xe1, 0x12, 0xa6, 0x43,
    0x00, 0x08, 0x00, 0x14, 0x2b, 0x91, 0xf5, 0x99, 0xfd, 0x9e, 0x90, 0xc3, 0x8c, 0x74, 0x89, 0xf9,
    0x2a, 0xf9, 0xba, 0x53, 0xf0, 0x6b, 0xe7, 0xd7, 0x80, 0x28, 0x00, 0x04, 0xc0, 0x7d, 0x4c, 0x96,
};
// The password is passed as raw bytes of length strlen, without its terminating zero.
const char SAMPLE_PASSWORD[] = "VOgYmcXo6WrTqBz/QlBxDz";

// Reads the message and checks its integrity under key; bytes that do not read count as failing.
bool integrity_under(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& key) {
    StunMessage m;
    return read_stun(bytes.data(), bytes.size(), m) && stun_integrity_ok(bytes.data(), bytes.size(), m, key.data(), key.size());
}

TEST(Stun, ThePublishedSampleResponseReadsWithItsAddressIntegrityAndFingerprint) {
    StunMessage m;
    ASSERT_TRUE(read_stun(SAMPLE_RESPONSE, sizeof SAMPLE_RESPONSE, m));
    EXPECT_EQ(m.method, STUN_BINDING);
    EXPECT_EQ(m.klass, STUN_SUCCESS);
    ASSERT_TRUE(m.has_mapped);
    // endpoint_text gives the address in dotted form followed by the port.
    EXPECT_EQ(endpoint_text(m.mapped), "192.0.2.1:32853");
    EXPECT_TRUE(m.has_fingerprint);
    EXPECT_TRUE(stun_integrity_ok(SAMPLE_RESPONSE, sizeof SAMPLE_RESPONSE, m, (const uint8_t*)SAMPLE_PASSWORD,
                                  strlen(SAMPLE_PASSWORD)));
    // any byte changed: the fingerprint refuses it, or the integrity does; but
    // a fingerprint turned into an attribute of another type comes after the
    // integrity, where the standard has such attributes passed over
    const size_t fingerprint_type = sizeof SAMPLE_RESPONSE - 8;
    // Each byte except the two of the fingerprint's type is flipped in one bit, 0x10, in its own
    // copy, and every copy must fail either reading or the integrity check.
    for (size_t i = 0; i < sizeof SAMPLE_RESPONSE; i++) {
        if (i == fingerprint_type || i == fingerprint_type + 1) continue;
        std::vector<uint8_t> bent(SAMPLE_RESPONSE, SAMPLE_RESPONSE + sizeof SAMPLE_RESPONSE);
        bent[i] ^= 0x10;
        StunMessage b;
        bool passes = read_stun(bent.data(), bent.size(), b) &&
                      stun_integrity_ok(bent.data(), bent.size(), b, (const uint8_t*)SAMPLE_PASSWORD, strlen(SAMPLE_PASSWORD));
        EXPECT_FALSE(passes) << "byte " << i;
    }
}

// After the key is checked against a fixed value, a ChannelBind request carrying every kind of
// attribute is written, read back field by field, and checked under the right key and a wrong one.
TEST(Stun, ARequestWrittenWithTheLongTermKeyReadsBackAndChecksUnderThatKeyOnly) {
    // the key is MD5("velmora:lab:secret"), as md5sum gives it
    std::vector<uint8_t> key = stun_long_term_key("velmora", "lab", "secret");
    const uint8_t expected_key[] = {0x4f, 0x01, 0x79, 0x67, 0x15, 0xb2, 0x6c, 0xbf,
                                    0xd2, 0xdc, 0x24, 0x85, 0xe1, 0xb2, 0xb4, 0x13};
    EXPECT_EQ(key, std::vector<uint8_t>(expected_key, expected_key + 16));

    const uint8_t transaction[TRANSACTION_BYTES] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::vector<uint8_t> out;
    stun_begin(out, TURN_CHANNEL_BIND, STUN_REQUEST, transaction);
    // The channel number sits in the top 16 bits of the value with the low 16 zero, so it reads
    // back as 0x4001.
    stun_add_u32(out, ATTR_CHANNEL_NUMBER, 0x40010000);
    stun_add_xor_address(out, ATTR_XOR_PEER_ADDRESS, Endpoint{0xC6336414, 40000});
    stun_add_text(out, ATTR_USERNAME, "1767225600:velmora");   // 18 bytes: padded
    stun_add_text(out, ATTR_REALM, "lab");
    stun_add_text(out, ATTR_NONCE, "abcdef");
    // Integrity is added before the fingerprint, so the fingerprint covers it and it ends up last
    // but one.
    stun_add_integrity(out, key.data(), key.size());
    stun_add_fingerprint(out);

    StunMessage m;
    ASSERT_TRUE(read_stun(out.data(), out.size(), m));
    EXPECT_EQ(m.method, TURN_CHANNEL_BIND);
    EXPECT_EQ(m.klass, STUN_REQUEST);
    EXPECT_EQ(memcmp(m.transaction, transaction, TRANSACTION_BYTES), 0);
    EXPECT_EQ(m.channel, 0x4001);
    EXPECT_EQ(endpoint_text(m.peer), "198.51.100.20:40000");
    EXPECT_EQ(m.username, "1767225600:velmora");
    EXPECT_EQ(m.realm, "lab");
    EXPECT_EQ(m.nonce, "abcdef");
    EXPECT_FALSE(m.unknown_required);
    EXPECT_TRUE(integrity_under(out, key));
    // A password differing only in the case of one letter gives another key, and the check fails
    // under it.
    EXPECT_FALSE(integrity_under(out, stun_long_term_key("velmora", "lab", "Secret")));
}

TEST(Stun, TornOrMalformedMessagesAreRefused) {
    // the sample without its fingerprint, so each fault below is caught by its own check
    std::vector<uint8_t> good(SAMPLE_RESPONSE, SAMPLE_RESPONSE + sizeof SAMPLE_RESPONSE - 8);
    // The header's length is lowered to match the 8 bytes cut off, so the trimmed sample still
    // reads.
    good[3] = 0x34;
    StunMessage bare;
    // The trimmed sample must read, so each refusal below comes from its own spoil.
    ASSERT_TRUE(read_stun(good.data(), good.size(), bare));
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 4); }},
        {"a length that is no multiple of four", [](std::vector<uint8_t>& b) { b[3] = 0x3b; }},
        {"an attribute running past the end", [](std::vector<uint8_t>& b) { b[22] = 0x7f; }},
        {"the wrong magic cookie", [](std::vector<uint8_t>& b) { b[4] = 0x22; }},
        {"the top bits of a ChannelData frame", [](std::vector<uint8_t>& b) { b[0] = 0x40; }},
        {"an IPv6 address family", [](std::vector<uint8_t>& b) { b[41] = 0x02; }},
    };
    // Each case spoils a fresh copy of the good bytes, so one fault is tested at a time.
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        c.spoil(b);
        StunMessage m;
        EXPECT_FALSE(read_stun(b.data(), b.size(), m)) << c.what;
    }
    StunMessage m;
    // A null buffer of length 0 is refused, as it is shorter than any header.
    EXPECT_FALSE(read_stun(nullptr, 0, m));
    // A zero-length attribute is appended after the fingerprint and the header length raised by
    // its 4 bytes, so the length agrees and only its place after the fingerprint is wrong.
    std::vector<uint8_t> after(SAMPLE_RESPONSE, SAMPLE_RESPONSE + sizeof SAMPLE_RESPONSE);
    after.insert(after.end(), {0x80, 0x22, 0x00, 0x00});
    after[3] += 4;
    EXPECT_FALSE(read_stun(after.data(), after.size(), m)) << "something after the fingerprint";
}

TEST(Stun, ChannelDataFramesAPeersDatagramAndRefusesChannelsOutsideTheRange) {
    const uint8_t payload[] = {0xde, 0xad, 0xbe, 0xef, 0x01};
    std::vector<uint8_t> frame;
    write_channel_data(frame, 0x4001, payload, sizeof payload);
    // Channel 0x4001 puts 01 in the first two bits, where a STUN message has 00, so the frame is
    // not taken as STUN.
    EXPECT_FALSE(looks_like_stun(frame.data(), frame.size()));
    uint16_t channel;
    const uint8_t* data;
    size_t size;
    ASSERT_TRUE(read_channel_data(frame.data(), frame.size(), channel, data, size));
    EXPECT_EQ(channel, 0x4001);
    EXPECT_EQ(std::vector<uint8_t>(data, data + size), std::vector<uint8_t>(payload, payload + sizeof payload));
    frame.push_back(0);   // padding after the datagram is allowed
    EXPECT_TRUE(read_channel_data(frame.data(), frame.size(), channel, data, size));
    EXPECT_EQ(size, sizeof payload);
    // Byte 3 is the low byte of the frame's length field; 200 is more than the bytes present.
    frame[3] = 200;       // longer than what came
    EXPECT_FALSE(read_channel_data(frame.data(), frame.size(), channel, data, size));
    // 0x5000 lies outside the range of channel numbers, so even a well-formed frame on it is
    // refused.
    write_channel_data(frame, 0x5000, payload, sizeof payload);
    EXPECT_FALSE(read_channel_data(frame.data(), frame.size(), channel, data, size));
}

}  // namespace
