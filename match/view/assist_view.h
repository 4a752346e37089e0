// SPDX-License-Identifier: GPL-3.0-or-later
// What the assists show in a match, and the key rows at the foot of the
// screen. Everything here draws or sounds only: it reads the match and never
// changes it, so a run's state is the same with the assists on or off.
#pragma once

// The things a key can be refused for.
enum RefusedKey { REFUSED_CELL, REFUSED_SKILL };

// A key that does nothing here: Z on a cell that takes no stone, X on a skill
// the charge cannot pay for. With the assists the refusal sound plays and the
// cursor or the cost shakes; without them the cell plays select, as ever,
// and the skill stays silent.
void refuse_key(int what);
// How far the cursor or the cost is drawn aside this frame (pixels, x).
int refusal_shake(int what);

// Each seat's pieces as the end count will count them: its own stones and
// blocks (a seat that shares a side's colour stands on the board as the side's
// owner). During and after the count, the count itself.
int pieces_of(int seat);

// Before a seat's portrait: the ring that marks the acting seat.
void draw_acting_ring(int seat);
// After the panels and the result: the piece counts, the name under the turn
// clock, and on the result every seat's count with the winner's first.
void draw_assists();
// The match's key rows, below the board (not an assist: always shown in play).
void draw_match_keys();
