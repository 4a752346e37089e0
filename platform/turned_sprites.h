// SPDX-License-Identifier: GPL-3.0-or-later
// Small turned pictures kept as their samples. Many effects draw the same
// small picture at the same turn and scale in one frame (every gem spins with
// the match clock), and for a draw the screen does not clip, the samples
// depend only on where the box lies against the draw point, not on the point.
// Such a draw takes its rows from the kept samples instead of sampling again.
#pragma once
#include <cstdint>

constexpr int TURNED_MAX_ROWS = 64;
constexpr int TURNED_MAX_PIXELS = 64 * 64;

// Everything the samples depend on; the box is relative to the draw point.
struct TurnedKey {
    int handle;
    double scale, angle;
    int cx, cy, turn;
    long long left, top, right, bottom;
};

struct TurnedSprite {
    TurnedKey key;
    int first[TURNED_MAX_ROWS];   // per box row: the first drawn pixel from the box's left
    int count[TURNED_MAX_ROWS];   // and how many; 0 for a row that draws nothing
    int start[TURNED_MAX_ROWS];   // where the row's samples begin in `pixels`
    uint32_t pixels[TURNED_MAX_PIXELS];
};

// The kept samples for the key, or nullptr.
const TurnedSprite* find_turned_sprite(const TurnedKey& key);
// A record to fill for the key, taking the place of the longest kept one;
// nullptr when the box is too large to keep. Its rows start out empty.
TurnedSprite* make_turned_sprite(const TurnedKey& key);
