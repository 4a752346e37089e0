// SPDX-License-Identifier: GPL-3.0-or-later
// The game's random numbers: a 32-bit Mersenne Twister written out here, so a
// seed gives the same sequence on every machine and standard library (replays
// depend on it), and an unbiased reduction to 0..max by rejection.
#include "platform/platform.h"
#include <cstdint>

constexpr int TWISTER_SIZE = 624;
constexpr int TWISTER_SHIFT = 397;

RandomState random_state = {{}, TWISTER_SIZE + 1};   // not seeded yet
static constexpr unsigned int (&twister)[TWISTER_SIZE] = random_state.words;
static_assert(sizeof(unsigned int) == 4, "the generator works on 32-bit words");
static constexpr int& twister_next = random_state.next;

static void seed_twister(uint32_t seed) {
    twister[0] = seed;
    for (int i = 1; i < TWISTER_SIZE; i++)
        twister[i] = 1812433253u * (twister[i - 1] ^ twister[i - 1] >> 30) + (uint32_t)i;
    twister_next = TWISTER_SIZE;
}

static void twist() {
    for (int i = 0; i < TWISTER_SIZE; i++) {
        uint32_t y = (twister[i] & 0x80000000u) | (twister[(i + 1) % TWISTER_SIZE] & 0x7fffffffu);
        twister[i] = twister[(i + TWISTER_SHIFT) % TWISTER_SIZE] ^ y >> 1 ^ (y & 1 ? 0x9908b0dfu : 0);
    }
    twister_next = 0;
}

static uint32_t next_word() {
    // an unseeded generator starts from the twister's customary seed
    if (twister_next > TWISTER_SIZE) seed_twister(5489u);
    if (twister_next == TWISTER_SIZE) twist();
    uint32_t y = twister[twister_next++];
    y ^= y >> 11;
    y ^= y << 7 & 0x9d2c5680u;
    y ^= y << 15 & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

void seed_random(int seed) { seed_twister((uint32_t)seed); }

int get_random(int max) {
    if (max <= 0) return 0;
    uint32_t range = (uint32_t)max + 1;
    // 2^32 mod range words at the bottom would make the low results likelier
    uint32_t unfair = (0u - range) % range;
    uint32_t word;
    do word = next_word();
    while (word < unfair);
    return (int)(word % range);
}
