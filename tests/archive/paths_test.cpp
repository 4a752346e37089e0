// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/archive_paths.h"
#include <gtest/gtest.h>

struct FullPathCase {
    const char* cwd;
    const char* path;
    const char* real;
    const char* folded;
};

TEST(FullPath, IsMadeWholeCleanedAndFolded) {
    const FullPathCase cases[] = {
        // relative paths, both separators, case folded only in `folded`
        {"/home/player/velmora", "data\\img\\title.png", "/home/player/velmora/data/img/title.png",
         "/HOME/PLAYER/VELMORA/DATA/IMG/TITLE.PNG"},
        {"/home/player/velmora", "data/img/Title.PNG", "/home/player/velmora/data/img/Title.PNG",
         "/HOME/PLAYER/VELMORA/DATA/IMG/TITLE.PNG"},
        {"/home/player/velmora", "./data//img/./a.png", "/home/player/velmora/data/img/a.png",
         "/HOME/PLAYER/VELMORA/DATA/IMG/A.PNG"},
        {"/home/player/velmora", "data\\..\\..\\y\\a.png", "/home/player/y/a.png", "/HOME/PLAYER/Y/A.PNG"},
        {"/home/player/velmora", "../../../../a.png", "/a.png", "/A.PNG"},
        // the root form and a network path
        {"/home/player/velmora", "/srv/data/a.png", "/srv/data/a.png", "/SRV/DATA/A.PNG"},
        {"/home/player/velmora", "\\\\server\\share\\..\\..\\data\\a.png", "//server/share/data/a.png",
         "//SERVER/SHARE/DATA/A.PNG"},
        // a backslash in a folder name of this system is a letter, not a separator
        {"/home/player/a\\b", "c.png", "/home/player/a\\b/c.png", "/HOME/PLAYER/A\\B/C.PNG"},
        // drive forms, against a working folder with a drive
        {"C:\\GAME", "data\\img\\title.png", "C:/GAME/data/img/title.png", "C:/GAME/DATA/IMG/TITLE.PNG"},
        {"C:\\GAME", "d:\\x\\y.png", "d:/x/y.png", "D:/X/Y.PNG"},
        {"C:\\GAME", "c:data\\y.png", "c:/GAME/data/y.png", "C:/GAME/DATA/Y.PNG"},
        {"C:\\GAME", "\\data\\y.png", "C:/data/y.png", "C:/DATA/Y.PNG"},
        {"\\\\srv\\share\\game", "\\y.png", "//srv/share/y.png", "//SRV/SHARE/Y.PNG"},
        // with no drive in the working folder, "c:" is only a name
        {"/home/player", "c:\\y.png", "/home/player/c:/y.png", "/HOME/PLAYER/C:/Y.PNG"},
        // Shift-JIS: the second byte (0x5C '\', 0x61 'a') is neither separator nor letter
        {"/home/player", "img\\\x83\x5C" "a.png", "/home/player/img/\x83\x5C" "a.png",
         "/HOME/PLAYER/IMG/\x83\x5C" "A.PNG"},
        {"/home/player", "\x82\x61" "b", "/home/player/\x82\x61" "b", "/HOME/PLAYER/\x82\x61" "B"},
    };
    for (const FullPathCase& c : cases) {
        FullPath full;
        ASSERT_TRUE(make_full_path(c.path, c.cwd, DOUBLE_BYTE_NONE, full)) << c.path;
        EXPECT_EQ(full.real, c.real) << c.cwd << " + " << c.path;
        EXPECT_EQ(full.folded, c.folded) << c.cwd << " + " << c.path;
    }
    FullPath full;
    EXPECT_FALSE(make_full_path("", "/home/player/velmora", DOUBLE_BYTE_NONE, full));
}

TEST(FullPath, WorkingFolderFollowsItsOwnRule) {
    // A UTF-8 folder name: "う" is E3 81 86; read as Shift-JIS, 0x86 would swallow the '/'.
    FullPath full;
    ASSERT_TRUE(make_full_path("data/a.png", "/home/\xE3\x81\x86", DOUBLE_BYTE_NONE, full));
    EXPECT_EQ(full.folded, "/HOME/\xE3\x81\x86/DATA/A.PNG");
}

TEST(FoldUpper, RaisesOnlySingleByteLetters) {
    struct Case {
        const char* in;
        DoubleByteRule rule;
        const char* out;
    } cases[] = {
        {"abc.Png", DOUBLE_BYTE_SHIFT_JIS, "ABC.PNG"},
        {"\x82\x61z", DOUBLE_BYTE_SHIFT_JIS, "\x82\x61Z"},
        {"\xA1" "a", DOUBLE_BYTE_SHIFT_JIS, "\xA1" "A"},   // half-width katakana stands alone
        {"\xA1" "a", DOUBLE_BYTE_HIGH, "\xA1" "a"},        // any high byte leads in 936/949/950
        {"\xFD" "a", DOUBLE_BYTE_SHIFT_JIS, "\xFD" "A"},
        {"z\x81", DOUBLE_BYTE_SHIFT_JIS, "Z\x81"},         // a lead byte at the very end
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        fold_upper(s.data(), s.size(), c.rule);
        EXPECT_EQ(s, c.out) << c.in;
    }
    EXPECT_EQ(double_byte_rule_of(932), DOUBLE_BYTE_SHIFT_JIS);
    EXPECT_EQ(double_byte_rule_of(949), DOUBLE_BYTE_HIGH);
    EXPECT_EQ(double_byte_rule_of(1252), DOUBLE_BYTE_SHIFT_JIS);
}

TEST(LooseFilePath, KeepsCaseAndTurnsSeparators) {
    EXPECT_EQ(loose_file_path("data\\img\\Title.PNG"), "data/img/Title.PNG");
    EXPECT_EQ(loose_file_path("a\\\x83\x5C\\b"), "a/\x83\x5C/b");
}
