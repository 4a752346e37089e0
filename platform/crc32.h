// SPDX-License-Identifier: GPL-3.0-or-later
// The CRC-32 of PNG chunks (and zlib, and gzip): polynomial 0xEDB88320, reflected.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t crc32_of(const uint8_t* bytes, size_t size);
