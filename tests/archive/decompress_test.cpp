// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/decompress.h"
#include "archive_fixture.h"
#include "tools/archive/compress.h"

namespace {

// A block from its stated size, escape byte and tokens.
std::vector<uint8_t> make_block(uint32_t stated, uint8_t escape, std::vector<uint8_t> tokens) {
    std::vector<uint8_t> block(BLOCK_HEADER_SIZE + tokens.size());
    write_le32(block.data(), stated);
    write_le32(block.data() + 4, (uint32_t)block.size());
    block[8] = escape;
    std::copy(tokens.begin(), tokens.end(), block.begin() + BLOCK_HEADER_SIZE);
    return block;
}

bool decompress(const std::vector<uint8_t>& block, std::string& out) {
    uint32_t stated;
    if (!block_stated_size(block.data(), block.size(), stated)) return false;
    out.assign(stated, '\0');
    return decompress_block(block.data(), block.size(), (uint8_t*)out.data(), out.size());
}


}  // namespace

TEST(Decompress, ReadsTheTokenFormat) {
    struct Case {
        const char* what;
        uint32_t stated;
        uint8_t escape;
        std::vector<uint8_t> tokens;
        std::string expected;
    } cases[] = {
        {"plain bytes", 3, 0xFF, {'a', 'b', 'c'}, "abc"},
        // code 0x30: e = 0x30, length 6 (+4 = 10), one distance byte 0 (1 byte back)
        {"distance 1, length 10", 11, 0xFF, {'x', 0xFF, 0x30, 0x00}, std::string(11, 'x')},
        {"the escape doubled", 3, 'E', {'a', 'E', 'E', 'b'}, "aEb"},
        // escape 0x10: code 0x11 is above it, so e = 0x10: length 2 (+4), 1 distance byte
        {"code above the escape", 8, 0x10, {'a', 'b', 0x10, 0x11, 0x01}, "abababab"},
        // e = 0x01: length 0 (+4), two distance bytes (0x0002: 3 back)
        {"two distance bytes", 7, 0xFF, {'a', 'b', 'c', 0xFF, 0x01, 0x02, 0x00}, "abcabca"},
        // e = 0x04 | 0x00: extension byte 1 gives length 32 (+4 = 36)
        {"length extension byte", 37, 0xFF, {'z', 0xFF, 0x04, 0x01, 0x00}, std::string(37, 'z')},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_TRUE(decompress(make_block(c.stated, c.escape, c.tokens), out)) << c.what;
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(Decompress, RefusesBrokenBlocks) {
    struct Case {
        const char* what;
        uint32_t stated;
        std::vector<uint8_t> tokens;
    } cases[] = {
        {"back-reference before the start", 5, {'a', 0xFF, 0x00, 0x01}},
        {"back-reference with nothing before it", 4, {0xFF, 0x00, 0x00}},
        {"more bytes than stated", 2, {'a', 'b', 'c'}},
        {"more bytes than stated by a reference", 6, {'a', 0xFF, 0x10, 0x00}},
        {"fewer bytes than stated", 4, {'a', 'b', 'c'}},
        {"escape at the very end", 2, {'a', 0xFF}},
        {"distance cut short", 9, {'a', 'b', 0xFF, 0x01, 0x00}},
        {"extension byte missing", 40, {'a', 0xFF, 0x04}},
        {"four distance bytes", 9, {'a', 0xFF, 0x03, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_FALSE(decompress(make_block(c.stated, 0xFF, c.tokens), out)) << c.what;
    }
    std::vector<uint8_t> block = make_block(3, 0xFF, {'a', 'b', 'c'});
    uint8_t out[3];
    EXPECT_FALSE(decompress_block(block.data(), block.size() - 1, out, 3)) << "block cut short";
    EXPECT_FALSE(decompress_block(block.data(), 8, out, 3)) << "head cut short";
    EXPECT_FALSE(decompress_block(block.data(), block.size(), out, 2)) << "stated size differs";
    uint32_t stated;
    EXPECT_FALSE(block_stated_size(make_block(1u << 30, 0xFF, {'a', 'b'}).data(), 11, stated))
        << "more than the tokens could ever give";
}

TEST(Compress, RoundTripsAndShrinksWhatRepeats) {
    std::string every_byte;
    for (int i = 0; i < 256 * 40; i++) every_byte += (char)(i * 7);
    std::string far_repeat = noise_bytes(70000, 3);
    far_repeat += far_repeat.substr(0, 5000);   // a repeat more than 65536 bytes back
    struct Case {
        const char* what;
        std::string input;
    } cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"a long run", std::string(20000, '\0')},   // several references of the longest length
        {"text", text_bytes(50000)},
        {"noise", noise_bytes(30000, 7)},
        {"every byte value", every_byte},            // the escape byte occurs in the input
        {"a repeat far back", far_repeat},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block;
        ASSERT_TRUE(compress_block((const uint8_t*)c.input.data(), c.input.size(), block)) << c.what;
        std::string out;
        ASSERT_TRUE(decompress(block, out)) << c.what;
        EXPECT_EQ(out, c.input) << c.what;
    }
    std::vector<uint8_t> block;
    std::string text = text_bytes(50000);
    compress_block((const uint8_t*)text.data(), text.size(), block);
    EXPECT_LT(block.size(), text.size() / 4);
    compress_block((const uint8_t*)far_repeat.data(), far_repeat.size(), block);
    EXPECT_LT(block.size(), 70000u + 1000u);
}

TEST(Compress, EscapeIsTheRarestByte) {
    std::string s = "aaaabbbc";
    for (int b = 0; b < 256; b++)
        if (b != 'a' && b != 'b' && b != 'c' && b != 0x07) s += (char)b;
    // 0x07 never occurs, every other byte at least once
    EXPECT_EQ(least_frequent_byte((const uint8_t*)s.data(), s.size()), 0x07);
}
