// SPDX-License-Identifier: GPL-3.0-or-later
// The layout of an archive file, shared by the reader and the packer. All
// integers are little-endian; the layouts are those of the unscrambled bytes.
//
// header (24 bytes, 28 from version 4)   magic "DX", version, header block size,
//                                         data area offset, header block offset,
//                                         entry table and directory table offsets
//                                         (in the block), code page (version 4)
// header block                            name table at 0, file entries, directories
// data area                               stored files and compressed blocks
#pragma once
#include "archive/archive_paths.h"
#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint8_t ARCHIVE_MAGIC_0 = 'D';
constexpr uint8_t ARCHIVE_MAGIC_1 = 'X';
constexpr int ARCHIVE_NEWEST_VERSION = 4;
constexpr int ARCHIVE_FIRST_COMPRESSING_VERSION = 2;

constexpr int header_size_of(int version) { return version >= 4 ? 28 : 24; }
constexpr int entry_size_of(int version) { return version >= 2 ? 44 : 40; }
constexpr int HEADER_LEADING_BYTES = 8;   // magic, version and block size: read first

// file entry fields
constexpr int ENTRY_NAME = 0;
constexpr int ENTRY_ATTRIBUTES = 4;
constexpr int ENTRY_CREATED = 8;
constexpr int ENTRY_ACCESSED = 16;
constexpr int ENTRY_WRITTEN = 24;
constexpr int ENTRY_DATA = 32;            // a directory's: its record in the directory table
constexpr int ENTRY_SIZE = 36;
constexpr int ENTRY_PACKED_SIZE = 40;     // version 2 on
constexpr uint32_t ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t ATTRIBUTE_ARCHIVE = 0x20;
constexpr uint32_t STORED_UNCOMPRESSED = 0xFFFFFFFF;

// directory record fields
constexpr int DIRECTORY_RECORD_SIZE = 16;
constexpr int DIRECTORY_SELF = 0;         // the directory's own entry (unused by the reader)
constexpr int DIRECTORY_PARENT = 4;
constexpr int DIRECTORY_COUNT = 8;
constexpr int DIRECTORY_FIRST = 12;
constexpr uint32_t NO_PARENT = 0xFFFFFFFF;

// compressed block: decompressed size, block size (with these 9 bytes), escape byte
constexpr int BLOCK_HEADER_SIZE = 9;

inline uint16_t read_le16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
inline uint32_t read_le32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline uint64_t read_le64(const uint8_t* p) { return read_le32(p) | (uint64_t)read_le32(p + 4) << 32; }
inline void write_le16(uint8_t* p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
inline void write_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
inline void write_le64(uint8_t* p, uint64_t v) {
    write_le32(p, (uint32_t)v);
    write_le32(p + 4, (uint32_t)(v >> 32));
}

struct ArchiveHeader {
    uint16_t version;
    uint32_t block_size;
    uint32_t data_offset;
    uint32_t block_offset;
    uint32_t entries_offset;
    uint32_t directories_offset;
    uint32_t code_page;   // Shift-JIS below version 4
};

// Reads the header from its unscrambled bytes (header_size_of(version) of them).
ArchiveHeader parse_archive_header(const uint8_t* bytes);
void write_archive_header(const ArchiveHeader& header, uint8_t* bytes);

// A name as the name table keeps it and as lookups compare it: raised to
// upper case, padded with zeros to `units` × 4 bytes (1 to 4 of them), with
// the 16-bit sum of the raised name's bytes.
struct SearchName {
    uint16_t units;
    uint16_t check_sum;
    std::string upper;   // units × 4 bytes
};
// False when the name is too long for a name record.
bool make_search_name(const char* name, size_t length, DoubleByteRule rule, SearchName& out);
// Bytes of a name record: the 4-byte head and two copies of the name.
inline size_t name_record_size(uint16_t units) { return 4 + 8 * (size_t)units; }
