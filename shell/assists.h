// SPDX-License-Identifier: GPL-3.0-or-later
// Assists: what a new player needs to see to follow a match (each seat's
// pieces, whose turn it is, a refused key). One switch, Tab, in every scene.
// They only draw and sound: no state of the game, no record and no online
// hash ever depends on them.
#pragma once

extern bool assists_on;
// The window game keeps the switch in assists.dat beside config.dat; the
// off-screen runner keeps nothing.
extern bool assists_kept;

// assists.dat: four bytes, a little-endian 1 (on) or 0 (off). Missing, short,
// longer or any other value: on, as a new player needs them.
void read_assists();
// Writes assists.dat whole (a temporary file renamed over the old one);
// a folder that cannot be written is no error.
void store_assists();
// Tab: flips the switch, and stores it when it is kept.
void toggle_assists();
