// SPDX-License-Identifier: GPL-3.0-or-later
// The records that make up the state, one copy each way. Every record holds
// only 4- and 8-byte numbers (and bytes) laid out without padding, so their
// bytes on a little-endian machine are the shared form itself.
#include "shell/game_state.h"
#include "shell/online_rules.h"
#include "shell/shell_state.h"
#include "match/rules/match_model.h"
#include "match/view/effects.h"
#include "match/view/talk.h"
#include "menus/menu_state.h"
#include "platform/platform.h"
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the shared state is little-endian: a big-endian port must swap it field by field");
static_assert(sizeof(ShellState) == 4 * (7 + 16 + 256) + 256, "ShellState has padding");
static_assert(sizeof(SeatRecord) == 4 * 10, "SeatRecord has padding");
static_assert(sizeof(MatchState) == 4 * (3 * 64 + 40 + 23), "MatchState has padding");
static_assert(sizeof(EffectRecord) == 8 * 9 + 4 * 2, "EffectRecord has padding");
static_assert(sizeof(EffectState) == sizeof(EffectRecord) * EFFECT_POOL_SIZE + 16, "EffectState has padding");
static_assert(sizeof(RandomState) == 4 * 625, "RandomState has padding");
static_assert(sizeof(MenuState) == 4 * 4, "MenuState has padding");
static_assert(sizeof(OnlineState) == 4 * (2 + 4 + 4 + 3 + 4 + 4), "OnlineState has padding");

struct StatePart {
    void* data;
    size_t size;
};
static const StatePart STATE_PARTS[] = {
    {&shell_state, sizeof shell_state},
    {&match_state, sizeof match_state},
    {&effect_state, sizeof effect_state},
    {talk_lines, sizeof talk_lines},
    {&random_state, sizeof random_state},
    {&menu_state, sizeof menu_state},
    {&online_state, sizeof online_state},
};

size_t game_state_size() {
    size_t total = 0;
    for (const StatePart& part : STATE_PARTS) total += part.size;
    return total;
}

void save_game_state(unsigned char* to) {
    for (const StatePart& part : STATE_PARTS) {
        memcpy(to, part.data, part.size);
        to += part.size;
    }
}

void restore_game_state(const unsigned char* from) {
    for (const StatePart& part : STATE_PARTS) {
        memcpy(part.data, from, part.size);
        from += part.size;
    }
}

// 64-bit FNV-1a: byte by byte, so it needs no alignment and no byte order.
uint64_t hash_game_state(const unsigned char* bytes, size_t size) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; i++) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}
