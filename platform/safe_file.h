// The two small data files of the working folder, and the one way the game
// opens any data file for reading: only regular files, never in a way that
// can block (a FIFO or a device named like a data file is no data file).
#pragma once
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

// The folder the two small files live in ("" = the working folder); a name
// that is not absolute is taken inside it.
void set_small_file_folder(const std::string& folder);
// Where a file named `name` lives in that folder.
std::string path_in_small_file_folder(const char* name);

// Opens `path` for binary reading when it is a regular file; nullptr for
// anything else (missing, a folder, a FIFO, a device), without blocking.
FILE* open_regular_file(const char* path);

// From now on both calls above work on files in memory only (a replay):
// nothing is read from or written to the disk.
void keep_data_files_in_memory();
// The contents of one file in memory; a size of -1 makes it absent.
void set_file_in_memory(const char* name, const unsigned char* bytes, int size);
