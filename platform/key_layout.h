// SPDX-License-Identifier: GPL-3.0-or-later
// Which game key a key of the player's keyboard gives. Keys count by their
// place on the keyboard, whatever their labels, so the arrows, Ctrl and Shift
// sit where they always do. The game's letters are the exception a German
// (QWERTZ) or French (AZERTY) player needs: a key in the place of Z, X or C
// still counts as that letter, and any other key labelled Z, X or C counts as
// its label. Each key gives one game key at most, on any layout.
#pragma once

// The game's scan code for the key whose place has the code `place` (the
// code a US keyboard gives there; 0 when it has none) and whose label under
// the current layout is `label` (a lower-case letter, or 0 for a key that is
// no letter).
unsigned char game_key_by_place_and_label(unsigned char place, char label);
