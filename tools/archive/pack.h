// SPDX-License-Identifier: GPL-3.0-or-later
// The packer: writes a folder as one archive file that the data layer reads
// in the folder's place.
#pragma once
#include "archive/archive_key.h"
#include "archive/archive_paths.h"
#include <cstdint>
#include <string>

struct PackOptions {
    int version = 4;                          // 0 to 4; below 2 every file is stored
    uint32_t code_page = CODE_PAGE_SHIFT_JIS; // written from version 4
    ArchiveKey key = make_archive_key(VELMORA_ARCHIVE_KEY);
    bool compress = true;                     // false: every file stored
    bool time_stamps = true;                  // false: zero times, for archives that must come out the same
    // Names here are UTF-8, which no code page of the archive holds: bytes
    // from 0x80 would be read back as double-byte characters that can swallow
    // the separator after them. The tool refuses them; a caller that writes
    // names in the archive's own code page on purpose may allow them.
    bool ascii_names_only = false;
};

// Packs every file under `folder` (names starting with '.' left out, each
// folder's names in byte order) into `archive_path`, which is replaced only
// once the new archive is whole. False with a one-line reason naming the file.
bool pack_folder(const std::string& folder, const std::string& archive_path, const PackOptions& options,
                 std::string& error);
