// SPDX-License-Identifier: GPL-3.0-or-later
// The whole state a frame's step changes, as one block of bytes: saved before
// the frames an online game may have to run again, put back to go back to
// them, hashed to compare machines and sent to a machine that joins. Pictures,
// sounds and each machine's settings stay outside.
#pragma once
#include <cstddef>
#include <cstdint>

size_t game_state_size();
void save_game_state(unsigned char* to);            // game_state_size() bytes
void restore_game_state(const unsigned char* from);
// The same value on every machine for the same state: the bytes are the
// records' fields in little-endian order, without padding.
uint64_t hash_game_state(const unsigned char* bytes, size_t size);
