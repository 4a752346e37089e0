// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/archive_format.h"

ArchiveHeader parse_archive_header(const uint8_t* bytes) {
    ArchiveHeader h;
    h.version = read_le16(bytes + 2);
    h.block_size = read_le32(bytes + 4);
    h.data_offset = read_le32(bytes + 8);
    h.block_offset = read_le32(bytes + 12);
    h.entries_offset = read_le32(bytes + 16);
    h.directories_offset = read_le32(bytes + 20);
    h.code_page = h.version >= 4 ? read_le32(bytes + 24) : CODE_PAGE_SHIFT_JIS;
    return h;
}

void write_archive_header(const ArchiveHeader& h, uint8_t* bytes) {
    bytes[0] = ARCHIVE_MAGIC_0;
    bytes[1] = ARCHIVE_MAGIC_1;
    write_le16(bytes + 2, h.version);
    write_le32(bytes + 4, h.block_size);
    write_le32(bytes + 8, h.data_offset);
    write_le32(bytes + 12, h.block_offset);
    write_le32(bytes + 16, h.entries_offset);
    write_le32(bytes + 20, h.directories_offset);
    if (h.version >= 4) write_le32(bytes + 24, h.code_page);
}

bool make_search_name(const char* name, size_t length, DoubleByteRule rule, SearchName& out) {
    size_t units = (length + 4) / 4;
    if (units > 0xFFFF) return false;
    out.units = (uint16_t)units;
    out.upper.assign(name, length);
    fold_upper(out.upper.data(), length, rule);
    uint32_t sum = 0;
    for (char c : out.upper) sum += (uint8_t)c;
    out.check_sum = (uint16_t)sum;
    out.upper.resize(units * 4, '\0');
    return true;
}
