// SPDX-License-Identifier: GPL-3.0-or-later
// The join code: its form, which no address has; its answer; and the count
// of wrong codes, by address, or by relay allocation for guests that come
// through the relay, with a cap on everyone's, that forgets nobody early.
#include "net/join_code.h"
#include <gtest/gtest.h>
#include <set>

namespace {

// Fifty made-up codes are each checked for length, alphabet and uniqueness, and each one's written
// form must read back to the same twelve symbols.
TEST(JoinCode, AMadeUpCodeIsTwelveSymbolsWrittenInTwoGroupsAndReadBackHoweverTyped) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; i++) {
        std::string code;
        ASSERT_TRUE(make_join_code(code));
        ASSERT_EQ(code.size(), 12u);
        // find_first_not_of returns npos only when every character of the code is one of
        // CODE_SYMBOLS.
        EXPECT_EQ(code.find_first_not_of(CODE_SYMBOLS), std::string::npos) << code;
        seen.insert(code);
        std::string written = written_code(code), back;
        // The written form is the twelve symbols with a hyphen after the sixth, so thirteen
        // characters in all.
        EXPECT_EQ(written.size(), 13u);
        EXPECT_EQ(written[6], '-');
        ASSERT_TRUE(canonical_code(written, back));
        EXPECT_EQ(back, code);
    }
    // A repeat among the fifty would leave fewer than 50 in the set, so this catches a generator
    // that repeats itself within that many.
    EXPECT_EQ(seen.size(), 50u);
    std::string code;
    // A space in place of the hyphen, and lower case, are both accepted; the result is upper case
    // with no separator.
    EXPECT_TRUE(canonical_code("4xrt9p whe3na", code));
    EXPECT_EQ(code, "4XRT9PWHE3NA");
    // Too short, three groups, a symbol outside the alphabet and the empty string are each
    // refused.
    for (const char* bad : {"4XR", "4XRT9P-WHE3NA-K7QZ2", "4XRT!P", ""}) EXPECT_FALSE(canonical_code(bad, code)) << bad;
}

TEST(JoinCode, ACoordinatorsCodeHasAFormNoAddressHasAndSplitsIntoLocatorAndCode) {
    std::string locator, code;
    ASSERT_TRUE(parse_game_code("k7qz2m-4xrt9p-whe3na", locator, code));
    EXPECT_EQ(locator, "K7QZ2M");
    EXPECT_EQ(code, "4XRT9PWHE3NA");
    struct Case {
        const char* text;
        bool form, code;
    };
    // has_game_code_form judges only the shape, three hyphen-separated groups of six with no port,
    // while parse_game_code also needs every symbol valid; the typo row is where the two differ.
    const Case cases[] = {
        {"K7QZ2M-4XRT9P-WHE3NA", true, true},
        {"K7QZ2M-4XRT9P-WHE3N0", true, false},     // a typo: still a code, so never looked up as a host
        {"K7QZ2M-4XRT9P-WHE3NA:7849", false, false},
        {"K7QZ2M-4XRT9P", false, false},           // a code for play by address, not a coordinator's
        {"192.168.1.20", false, false},
        {"game-host.example.org", false, false},
        {"K7QZ2M4XRT9PWHE3NA", false, false},
        {"K7QZ2-M4XRT9-PWHE3NA", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(has_game_code_form(c.text), c.form) << c.text;
        EXPECT_EQ(parse_game_code(c.text, locator, code), c.code) << c.text;
    }
}

TEST(JoinCode, TheAnswerDependsOnTheCodeAndTheNonce) {
    // The two nonces differ only in their third byte and the rest are zero, so one changed byte of
    // nonce must change the answer.
    uint8_t nonce[16] = {1, 2, 3}, other[16] = {1, 2, 4};
    EXPECT_EQ(code_answer("4XRT9PWHE3NA", nonce), code_answer("4XRT9PWHE3NA", nonce));
    EXPECT_NE(code_answer("4XRT9PWHE3NA", nonce), code_answer("4XRT9PWHE3NB", nonce));
    EXPECT_NE(code_answer("4XRT9PWHE3NA", nonce), code_answer("4XRT9PWHE3NA", other));
}

// The wrong-code counts live outside the fixture, so they are cleared before and after each test
// to keep one test's counts out of the next.
class WrongCodes : public ::testing::Test {
protected:
    void SetUp() override { forget_wrong_codes(); }
    void TearDown() override { forget_wrong_codes(); }
    int64_t now = 1000000;
    // Each wrong attempt is first checked to be allowed, so a source turned away before `times`
    // attempts also fails the test.
    void wrong(CodeSource s, int times) {
        for (int i = 0; i < times; i++) {
            EXPECT_TRUE(may_try_code(s, now));
            count_wrong_code(s, now);
        }
    }
};

TEST_F(WrongCodes, AnAddressTurnedAwayStaysSoHoweverManyOthersTryAfterIt) {
    // Port 0 marks a guest counted by address alone.
    const CodeSource guesser{0x0A000001, 0};
    wrong(guesser, WRONG_CODES_PER_MINUTE);
    EXPECT_FALSE(may_try_code(guesser, now));
    // Ninety other addresses each record one wrong code, 100 ms apart, so the guesser's record
    // must outlast many newer ones.
    for (uint32_t other = 1; other <= 90; other++) {
        now += 100;
        wrong(CodeSource{0x0B000000 + other, 0}, 1);
    }
    EXPECT_FALSE(may_try_code(guesser, now)) << "forgotten after others tried";
    // A fresh address may still try, so these ninety wrong codes have not closed the door to
    // everyone.
    EXPECT_TRUE(may_try_code(CodeSource{0x0C000001, 0}, now));
    // The guesser's wrong codes were all at 1000000; now is 1069000, more than a minute later.
    now += 60000;
    EXPECT_TRUE(may_try_code(guesser, now)) << "a minute forgives";
}

TEST_F(WrongCodes, GuestsThroughTheRelayAreCountedByTheirAllocationsPort) {
    const uint32_t relay = 0xC6336401;
    // Both guests share the relay's address and differ by port, so each allocation's port keeps
    // its own count.
    wrong(CodeSource{relay, 50001}, WRONG_CODES_PER_MINUTE);
    EXPECT_FALSE(may_try_code(CodeSource{relay, 50001}, now));
    EXPECT_TRUE(may_try_code(CodeSource{relay, 50002}, now)) << "another guest through the same relay";
}

TEST_F(WrongCodes, PastTheCapOnEveryonesWrongCodesNobodyMayTryUntilTheMinuteIsOut) {
    // ALL_WRONG_CODES_PER_MINUTE distinct sources each record one wrong code at the same now,
    // filling the shared cap.
    for (uint32_t source = 1; source <= ALL_WRONG_CODES_PER_MINUTE; source++) wrong(CodeSource{source, 0}, 1);
    EXPECT_FALSE(may_try_code(CodeSource{0x0D000001, 0}, now));
    // At 59999 ms the cap still holds and at exactly 60000 it lifts, so the window is a full
    // minute from those wrong codes.
    now += 59999;
    EXPECT_FALSE(may_try_code(CodeSource{0x0D000001, 0}, now));
    now += 1;
    EXPECT_TRUE(may_try_code(CodeSource{0x0D000001, 0}, now));
}

}  // namespace
