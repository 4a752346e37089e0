// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_fixture.h"

TEST(ArchiveKey, TwelveCharactersAreUsedWithoutRepetition) {
    ArchiveKey key = make_archive_key("abcdefghijkl");
    // each position comes from its own character: changing the last one changes only the last byte
    ArchiveKey other = make_archive_key("abcdefghijkZ");
    for (int i = 0; i < 11; i++) EXPECT_EQ(key[i], other[i]) << i;
    EXPECT_NE(key[11], other[11]);
    // a longer string is cut to its first twelve characters
    EXPECT_EQ(make_archive_key("abcdefghijklmnop"), key);
}

TEST(ArchiveKey, AShortStringIsRepeated) {
    EXPECT_EQ(make_archive_key("abcde"), make_archive_key("abcdeabcdeab"));
    EXPECT_EQ(make_archive_key("q"), make_archive_key("qqqqqqqqqqqq"));
}

TEST(ArchiveKey, NoStringAndTheFallbackAreFixedKeys) {
    EXPECT_EQ(make_archive_key(nullptr), make_archive_key(""));
    ArchiveKey fallback = fallback_archive_key();
    for (uint8_t b : fallback) EXPECT_EQ(b, fallback[0]);
    EXPECT_NE(make_archive_key(nullptr), make_archive_key(VELMORA_ARCHIVE_KEY));
}

TEST(ArchiveKey, ScramblingGoesByFileOffset) {
    ArchiveKey key = make_archive_key("wopmu7rtanqe");
    std::string plain = text_bytes(100);
    std::string whole = plain;
    scramble_bytes((uint8_t*)whole.data(), whole.size(), 0, key);
    EXPECT_NE(whole, plain);
    // scrambling a piece by its own offset gives the same bytes as scrambling the whole
    std::string piece = plain.substr(37, 40);
    scramble_bytes((uint8_t*)piece.data(), piece.size(), 37, key);
    EXPECT_EQ(piece, whole.substr(37, 40));
    scramble_bytes((uint8_t*)whole.data(), whole.size(), 0, key);
    EXPECT_EQ(whole, plain);
}

// An archive packed under one key opens only under that key, or under the
// fallback key whatever key string is set.
TEST(ArchiveKey, ArchivesOpenUnderTheirKeyOrTheFallback) {
    struct Case {
        const char* packed_with;   // nullptr: the fallback key
        const char* reader_key;
        bool opens;
    } cases[] = {
        {"velmora", "velmora", true},
        {"velmora", "another", false},
        {"", "", true},            // no key string on either side: the filler
        {nullptr, "anything", true},
        {nullptr, VELMORA_ARCHIVE_KEY, true},
    };
    for (const Case& c : cases) {
        std::string dir = scratch_dir("archive-key");
        write_tree(dir + "/src", {{"img/a.png", "picture"}});
        PackOptions options;
        options.key = c.packed_with ? make_archive_key(c.packed_with) : fallback_archive_key();
        pack_tree(dir + "/src", dir + "/data.dat", options);
        reset_archive_layer();
        archive_set_key(c.reader_key);
        bool opened;
        std::string bytes = read_through_layer(dir + "/data/img/a.png", &opened);
        EXPECT_EQ(opened, c.opens) << (c.packed_with ? c.packed_with : "fallback") << " / " << c.reader_key;
        if (c.opens) {
            EXPECT_EQ(bytes, "picture");
        }
    }
    reset_archive_layer();
}
