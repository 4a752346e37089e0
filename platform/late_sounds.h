// SPDX-License-Identifier: GPL-3.0-or-later
// Sounds whose bytes come after the game has started: the page starts the
// game with a data set without its music and downloads the pieces while the
// game runs. Loading such a sound before its bytes are there still gives it
// its handle; it stays silent, keeps what is asked of it (plays, stops, loop
// position, volume), and when the bytes come each play joins at the place it
// would have reached had they been there all along. Nothing here is used
// unless a back-end names a sound that follows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes of the file `path` (a game path: either separator, any case)
// will be handed over later. Named before the game loads it.
void sound_bytes_follow(const char* path);
// The bytes of a file named by sound_bytes_follow have come: the sounds
// already loaded from it get them, and later loads read them. False when the
// path was not named, or its bytes came before.
bool sound_bytes_arrived(const char* path, std::vector<uint8_t> bytes);

// For load_sound: what it finds for `path`.
enum LateSoundState {
    LATE_NOT,        // no sound that follows: the file is read as usual
    LATE_ARRIVED,    // its bytes have come and are copied into `bytes`
    LATE_WAITING,    // its bytes have not come: the sound waits for them
};
LateSoundState late_sound_state(const char* path, std::vector<uint8_t>& bytes);
// The waiting sound `handle` was loaded from `path`: it gets the bytes when they come.
void late_sound_waits(const char* path, int handle);
// Forgets every sound that follows (tests).
void late_sounds_forget();
