// SPDX-License-Identifier: GPL-3.0-or-later
// The packer's compressor: a hash-chain match finder writing the token format
// that archive/decompress.h reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The byte value that occurs least often in the input (the lowest on a tie):
// the escape byte, so that literal escapes, which cost two bytes, are rare.
uint8_t least_frequent_byte(const uint8_t* input, size_t size);

// Compresses `input` into a whole block (head and tokens) in `block`. The
// caller compares sizes: a block no smaller than the input is not worth
// keeping. False only when the input is too big for a block (4 GiB).
bool compress_block(const uint8_t* input, size_t size, std::vector<uint8_t>& block);
