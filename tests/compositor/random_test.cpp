// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"
#include <gtest/gtest.h>
#include <climits>
#include <random>
#include <vector>

namespace {

TEST(Random, IsTheStandardMersenneTwister) {
    // With the whole range 0..2^31-1 no word is rejected, so the results are the
    // twister's words without their top bit; the standard fixes those words.
    seed_random(5489);
    EXPECT_EQ(get_random(INT_MAX), (int)(3499211612u & 0x7FFFFFFF));
    EXPECT_EQ(get_random(INT_MAX), (int)(581869302u & 0x7FFFFFFF));
    EXPECT_EQ(get_random(INT_MAX), (int)(3890346734u & 0x7FFFFFFF));
    for (int i = 4; i < 10000; i++) get_random(INT_MAX);
    EXPECT_EQ(get_random(INT_MAX), (int)(4123659995u & 0x7FFFFFFF));   // the 10000th word

    for (int seed : {0, 1, 12345, -1, INT_MIN}) {
        std::mt19937 reference((uint32_t)seed);
        seed_random(seed);
        for (int i = 0; i < 2000; i++) ASSERT_EQ(get_random(INT_MAX), (int)(reference() & 0x7FFFFFFF)) << seed;
    }
}

TEST(Random, PinnedSequencesForSmallRanges) {
    seed_random(12345);
    std::vector<int> six;
    for (int i = 0; i < 12; i++) six.push_back(get_random(5));
    EXPECT_EQ(six, (std::vector<int>{0, 3, 3, 3, 0, 1, 4, 2, 3, 2, 3, 1}));
    seed_random(2024);
    std::vector<int> hundred;
    for (int i = 0; i < 8; i++) hundred.push_back(get_random(99));
    EXPECT_EQ(hundred, (std::vector<int>{12, 50, 84, 60, 23, 80, 50, 71}));
}

TEST(Random, SameSeedRestartsTheSequence) {
    seed_random(42);
    std::vector<int> first;
    for (int i = 0; i < 700; i++) first.push_back(get_random(1000));   // past one twist of the state
    get_random(7);
    seed_random(42);
    for (int i = 0; i < 700; i++) ASSERT_EQ(get_random(1000), first[i]);
}

TEST(Random, StaysWithinZeroToMax) {
    seed_random(9);
    for (int max : {0, 1, 2, 6, 7, 63, 100, 1000003, INT_MAX}) {
        bool reached_max = false;
        for (int i = 0; i < 5000; i++) {
            int value = get_random(max);
            ASSERT_GE(value, 0);
            ASSERT_LE(value, max);
            reached_max |= value == max;
        }
        if (max <= 100) {
            EXPECT_TRUE(reached_max) << max;
        }
    }
    // no range below zero: nothing but 0
    EXPECT_EQ(get_random(0), 0);
    EXPECT_EQ(get_random(-5), 0);
}

TEST(Random, EvenOverSmallAndAwkwardRanges) {
    seed_random(77);
    int counts[3] = {};
    for (int i = 0; i < 30000; i++) counts[get_random(2)]++;
    for (int count : counts) EXPECT_NEAR(count, 10000, 500);

    // For 0..3*2^29-1 a plain remainder of 32-bit words would land in the
    // lowest 2^30 values three times in four instead of two in three.
    const int max = 3 * (1 << 29) - 1;
    int low = 0;
    for (int i = 0; i < 30000; i++) low += get_random(max) < (1 << 30);
    EXPECT_NEAR(low / 30000.0, 2.0 / 3, 0.02);
}

}  // namespace
