// SPDX-License-Identifier: GPL-3.0-or-later
// The archive key: twelve bytes made from the key string, exclusive-ored over
// every byte of an archive file by its offset. The game and the packer share
// this file, so both always agree on the key operations and constants.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

constexpr int KEY_LENGTH = 12;
using ArchiveKey = std::array<uint8_t, KEY_LENGTH>;

// A string shorter than twelve characters is repeated to fill the twelve
// source bytes; a longer one is cut; nullptr or "" stands for no key string,
// which fills the source with a fixed byte instead.
ArchiveKey make_archive_key(const char* key_string);
// The key tried when an archive does not open under the given one.
ArchiveKey fallback_archive_key();

// Scrambles or unscrambles (the same operation) `count` bytes that sit at
// `file_offset` in the archive file.
void scramble_bytes(uint8_t* bytes, size_t count, uint64_t file_offset, const ArchiveKey& key);
