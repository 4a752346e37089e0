// SPDX-License-Identifier: GPL-3.0-or-later
// A handful of records is enough: one frame turns only a few different small
// pictures, and they are replaced in turn.
#include "platform/turned_sprites.h"
#include <cstring>

constexpr int KEPT_SPRITES = 8;
static TurnedSprite kept[KEPT_SPRITES];
static bool kept_filled[KEPT_SPRITES];
static int next_replaced = 0;

static bool same_key(const TurnedKey& a, const TurnedKey& b) {
    return a.handle == b.handle && a.scale == b.scale && a.angle == b.angle && a.cx == b.cx && a.cy == b.cy &&
           a.turn == b.turn && a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

const TurnedSprite* find_turned_sprite(const TurnedKey& key) {
    for (int i = 0; i < KEPT_SPRITES; i++)
        if (kept_filled[i] && same_key(kept[i].key, key)) return &kept[i];
    return nullptr;
}

TurnedSprite* make_turned_sprite(const TurnedKey& key) {
    long long rows = key.bottom - key.top + 1, columns = key.right - key.left + 1;
    if (rows <= 0 || columns <= 0 || rows > TURNED_MAX_ROWS || rows * columns > TURNED_MAX_PIXELS) return nullptr;
    int slot = next_replaced;
    next_replaced = (next_replaced + 1) % KEPT_SPRITES;
    TurnedSprite& sprite = kept[slot];
    sprite.key = key;
    memset(sprite.count, 0, sizeof sprite.count);
    kept_filled[slot] = true;
    return &sprite;
}
