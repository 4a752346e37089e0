// SPDX-License-Identifier: GPL-3.0-or-later
// Compressed blocks: a 9-byte head (decompressed size, block size, escape
// byte) and a token stream of literal bytes and back-references.
//
// token                       output
// any byte but the escape     that byte
// escape, escape              one escape byte
// escape, code c, [x], dist   (length + 4) bytes from distance + 1 bytes back,
//                             where e = c - 1 above the escape, else c;
//                             length = e >> 3 | x << 5 (x only when e & 4);
//                             distance: (e & 3) + 1 bytes, little-endian
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int MIN_MATCH = 4;
constexpr int MAX_MATCH = (31 | 255 << 5) + MIN_MATCH;   // 8195
constexpr uint32_t MAX_DISTANCE = 1u << 24;              // bytes back, three distance bytes
// The most output one byte of token stream can give (a 4-byte back-reference of MAX_MATCH).
constexpr uint64_t MAX_EXPANSION = (MAX_MATCH + 3) / 4;

// The decompressed size a block states; false when `block_bytes` cannot hold
// the block it describes, or when its tokens could never give that many bytes.
bool block_stated_size(const uint8_t* block, size_t block_bytes, uint32_t& size);

// Decompresses the whole block into `out`. False, with nothing read or written
// outside the two buffers, when the block does not state exactly `out_size`
// bytes, a token is cut short, a back-reference reaches before the start of
// the output, or the tokens give more or fewer bytes than stated.
bool decompress_block(const uint8_t* block, size_t block_bytes, uint8_t* out, size_t out_size);
