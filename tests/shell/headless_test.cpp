// SPDX-License-Identifier: GPL-3.0-or-later
// The off-screen runner's command line and key scripts.
#include <gtest/gtest.h>
#include <algorithm>
#include "test_support.h"
#include "tools/headless/key_script.h"

TEST(KeyScript, ParsesFramesRangesNamesAndCodes) {
    std::vector<KeyScriptLine> lines;
    std::string error;
    ASSERT_TRUE(parse_key_script("# warm up\n5 Z\n\n10-12 UP LCTRL  # hold\n20 0x1c x\n", lines, error) == false);
    EXPECT_NE(error.find("line 5"), std::string::npos) << error;   // lower-case x is no key name
    ASSERT_TRUE(parse_key_script("# warm up\n5 Z\n\n10-12 UP LCTRL  # hold\n20 0x1C\n21\n", lines, error)) << error;
    ASSERT_EQ(lines.size(), 4u);
    unsigned char state[256];
    KeyScriptIndex index;
    index_key_script(lines, index);
    keys_for_indexed_frame(index, 11, state);
    EXPECT_EQ(state[0xC8], 1);
    EXPECT_EQ(state[0x1D], 1);
    EXPECT_EQ(state[0x2C], 0);
    keys_for_indexed_frame(index, 13, state);
    EXPECT_EQ(state[0xC8], 0);
    keys_for_indexed_frame(index, 20, state);
    EXPECT_EQ(state[0x1C], 1);
}

TEST(KeyScript, TypesQuotedTextOnItsFrameCommentSignsAndQuotesIncluded) {
    std::vector<KeyScriptLine> lines;
    std::string error;
    ASSERT_TRUE(parse_key_script("7 Z \"a # b\" # comment\n9 \"say \\\"hi\\\" \\\\\"\n9 \"!\"\n", lines, error)) << error;
    KeyScriptIndex index;
    index_key_script(lines, index);
    unsigned char state[256];
    keys_for_indexed_frame(index, 7, state);
    EXPECT_EQ(state[0x2C], 1) << "keys beside a text still count";
    EXPECT_EQ(text_for_indexed_frame(index, 7), "a # b");
    EXPECT_EQ(text_for_indexed_frame(index, 8), "");
    EXPECT_EQ(text_for_indexed_frame(index, 9), "say \"hi\" \\!") << "two lines of one frame type in order";
    std::vector<int> keys;
    std::string typed;
    ASSERT_TRUE(parse_keys_and_text("ENTER \"K7\" BACKSPACE O", keys, typed, error)) << error;
    EXPECT_EQ(keys, (std::vector<int>{0x1C, 0x0E, 0x18}));
    EXPECT_EQ(typed, "K7");
}

TEST(KeyScript, RefusesBadLinesNamingThem) {
    // frames past a day at 60 frames a second would run for months
    const char* bad[] = {"0 Z\n", "5-3 Z\n", "x Z\n", "5 SPACEBAR\n", "5 0xZZ\n", "-5 Z\n", "5- Z\n", "5184001 Z\n",
                         "1-5184001 Z\n", "999999999 Z\n",
                         // text: unclosed, on a range of frames, twice on a line, a control character
                         "5 \"abc\n", "5-6 \"abc\"\n", "5 \"a\" \"b\"\n", "5 \"a\tb\"\n"};
    for (const char* text : bad) {
        std::vector<KeyScriptLine> lines;
        std::string error;
        EXPECT_FALSE(parse_key_script(text, lines, error)) << text;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
}

TEST(HeadlessRunner, BadArgumentsExitWithStatus2AndOneLine) {
    std::string dir = scratch_dir("runner_args");
    write_file(dir + "/bad.txt", "3 NOPE\n");
    const std::string cases[] = {
        "--frames", "--frames ten", "--shot 5", "--shot x:a.png", "--bogus",
        "--keys '" + dir + "/missing.txt'", "--keys '" + dir + "/bad.txt'",
        "--keys '" + dir + "/bad.txt' --lockstep", "--dir '" + dir + "/nowhere'",
        // online options that do not fit together
        "--shown-trace x.jsonl", "--lan-query", "--lan-query everywhere", "--host --wait-for 4", "--host --wait-for two",
        "--join 127.0.0.1 --code ABCD --wait-for 1", "--join 127.0.0.1", "--host --name ''",
        // a game code needs a coordinator, and symbols of its alphabet
        "--join K7QZ2M-4XRT9P-WHE3NA", "--join K7QZ2M-4XRT9P-WHE3N0 --coordinator 127.0.0.1",
        "--host --coordinator 127.0.0.1:0", "--host --coordinator 'a b'",
    };
    for (const std::string& args : cases) {
        RunResult r = run_headless_game(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << args << ": " << r.errors;
        EXPECT_TRUE(r.trace.empty()) << args;
    }
}

TEST(HeadlessRunner, LockstepReadsOneLineAFrameUntilInputEnds) {
    std::string dir = scratch_dir("runner_lockstep");
    write_file(dir + "/in.txt", "\nZ\nLALT\n\n");
    RunResult r = run_headless_game("--dir '" + dir + "' --lockstep < '" + dir + "/in.txt'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.trace.size(), 4u);
    write_file(dir + "/bad.txt", "\nHELLO\n\n");
    r = run_headless_game("--dir '" + dir + "' --lockstep < '" + dir + "/bad.txt'");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.trace.size(), 1u);
}

// --shots-only leaves every other frame undrawn: the frames it shoots are the
// very pictures of a run that draws them all, and the trace is the same.
TEST(HeadlessRunner, ShotsOnlyDrawsTheSamePicturesAndTrace) {
    std::string dir = scratch_dir("runner_shots_only");
    add_data_folder(dir);
    // into a match and its pause, whose first frame draws in the blend mode the match left
    write_file(dir + "/keys.txt", "252 DOWN\n254 Z\n352 Z\n354 Z\n356 Z\n358 Z\n360 Z\n362 Z\n364 Z\n366 Z\n368 Z\n"
                                  "700 ESC\n");
    std::string shots = "--shot 260:'" + dir + "/a260.png' --shot 700:'" + dir + "/a700.png' --shot 701:'" + dir + "/a701.png'";
    RunResult all = run_headless_game("--dir '" + dir + "' --keys '" + dir + "/keys.txt' --frames 702 " + shots);
    for (const char* frame : {"260", "700", "701"}) {
        std::string path = dir + "/a" + frame + ".png";
        if (rename(path.c_str(), (dir + "/b" + frame + ".png").c_str()) != 0) FAIL() << path;
    }
    RunResult some = run_headless_game("--dir '" + dir + "' --keys '" + dir + "/keys.txt' --frames 702 --shots-only " + shots);
    ASSERT_EQ(all.status, 0) << all.errors;
    ASSERT_EQ(some.status, 0) << some.errors;
    EXPECT_EQ(all.trace, some.trace);
    for (const char* frame : {"260", "700", "701"}) {
        Shot drawn = read_shot(dir + "/b" + frame + ".png"), shot = read_shot(dir + "/a" + frame + ".png");
        EXPECT_EQ(drawn, shot) << "frame " << frame;
        EXPECT_GT(std::count_if(shot.begin(), shot.end(), [](uint32_t p) { return (p & 0xffffff) != 0; }), 1000);
    }
}
