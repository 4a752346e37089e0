// SPDX-License-Identifier: GPL-3.0-or-later
// The open archives: up to 512, each with its header block in memory, found
// for a path by trying the path's folders below the working folder one by one
// (shortest first) with the archive extension, and remembered for the next
// path under the same folder.
#pragma once
#include "archive/archive_format.h"
#include "archive/archive_key.h"
#include "archive/archive_paths.h"
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int MAX_ARCHIVES = 512;

// One entry of an archive's file-entry table, read out.
struct ArchiveEntry {
    uint32_t name_offset;
    uint32_t attributes;
    uint64_t created, accessed, written;   // Windows FILETIME
    uint32_t data_offset;                   // a directory's: its record in the directory table
    uint32_t size;
    uint32_t packed_size;                   // STORED_UNCOMPRESSED when stored as is
};

struct ArchiveSettings {
    std::string extension = "ARC";
    bool enabled = false;
    std::string key_string;   // at most 12 characters
    bool key_given = false;
};
extern ArchiveSettings archive_settings;

// Opens the archive file `path` (or finds it already open) and takes a
// reference to it: its table index, or -1 when the table is full or the file
// is no archive (wrong magic under both keys, a version above 4, a header or
// table that lies outside the file).
int open_archive(const std::string& path);
void retain_archive(int index);
void release_archive(int index);
// The archive that stands for a folder of `full` strictly inside the working
// folder, with a reference taken, and where the path inside it starts in
// `full.real`; -1 when there is none (always for a path outside the working folder).
int find_archive_for(const FullPath& full, size_t& inside_start);
// Closes every archive no open file refers to and forgets the last search.
void close_unused_archives();

bool is_compressed(int index, const ArchiveEntry& entry);
// Looks up a file by its path inside the archive (either separator, any case
// of a..z); false when it is not there or the tables it crosses are broken.
bool find_archive_file(int index, const char* inside_path, ArchiveEntry& entry);
// Where the entry's bytes (its compressed block when compressed) lie in the
// archive file, after checking that they lie inside it.
bool archive_entry_span(int index, const ArchiveEntry& entry, uint64_t& start, uint64_t& length);
// Reads and unscrambles `count` bytes at `file_offset` of the archive file;
// the number read.
size_t read_archive_bytes(int index, uint64_t file_offset, void* out, size_t count);

// Every file of the archive with its path inside (names as written, '/'
// between them). False when a directory of it is broken, or nested deeper
// than DEEPEST_ARCHIVE_LISTING folders below the root (a loop in the tables).
constexpr int DEEPEST_ARCHIVE_LISTING = 64;
struct ArchiveListing {
    std::string path;
    ArchiveEntry entry;
};
bool list_archive(int index, std::vector<ArchiveListing>& files);
int archive_version(int index);
