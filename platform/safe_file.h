// SPDX-License-Identifier: GPL-3.0-or-later
// The two small data files of the working folder, replaced whole or not at
// all, bounded text files (key scripts, replays), and new versions of a
// run's outputs; each reads only regular files, never in a way that can block
// (a FIFO or a device named like a data file is no data file).
#pragma once
#include "platform/file_system.h"   // open_new_version's files are put in place by the file layer
#include <cstddef>
#include <cstdio>
#include <string>

constexpr int SMALL_FILE_ABSENT = -1;       // no such file: the game starts afresh
constexpr int SMALL_FILE_UNREADABLE = -2;   // it exists but cannot be read (rights, I/O, not a regular file)

// Reads at most `size` bytes: the number read, SMALL_FILE_ABSENT or
// SMALL_FILE_UNREADABLE; `why` (when given) gets the reason for the latter.
int read_small_file(const char* name, unsigned char* bytes, size_t size, std::string* why = nullptr);
// Writes a new file beside `name` (created exclusively, never through a link),
// flushes it, renames it over `name` and flushes the folder, so a power cut
// keeps the old file or the new one. An old `name` that is not a regular file
// or that the player made read-only is left alone. False with `why` on failure.
bool replace_file(const char* name, const unsigned char* bytes, size_t size, std::string* why = nullptr);

// A switch of the player's kept in a file of its own: four bytes, a
// little-endian 1 (on) or 0 (off). Missing, short, longer or any other value
// reads as `otherwise`. Stored whole, as replace_file does; a folder that
// cannot be written is no error.
bool read_switch_file(const char* name, bool otherwise);
void store_switch_file(const char* name, bool on);

// The folder the two small files live in ("" = the working folder); a name
// that is not absolute is taken inside it.
void set_small_file_folder(const std::string& folder);
// Where a file named `name` lives in that folder.
std::string path_in_small_file_folder(const char* name);

// Reads a whole text file that must be a regular file of at most `most_bytes`
// bytes with no line longer than `longest_line` bytes. Both bounds are checked
// before the file is read whole: the size first, each line as it comes. False
// with `why` ("not a readable regular file", "larger than ...", "line N is
// longer than ...") otherwise.
bool read_bounded_text(const char* path, size_t most_bytes, size_t longest_line, std::string& text,
                       std::string& why);

// Opens a new version of `path` for writing. A link is followed to its
// target. A regular file, or none yet, is written under a temporary name
// beside the target (`temporary`; put_file_in_place of the file layer puts
// it in place of `target`), so the old file stays whole until then; an
// existing device or FIFO is opened as it is (`temporary` stays ""). A
// read-only file is refused. nullptr with `why`.
FILE* open_new_version(const std::string& path, std::string& target, std::string& temporary, std::string& why);

// From now on both calls above work on files in memory only (a replay):
// nothing is read from or written to the disk.
void keep_data_files_in_memory();
// The contents of one file in memory; a size of -1 makes it absent.
void set_file_in_memory(const char* name, const unsigned char* bytes, int size);
