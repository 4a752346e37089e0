// The two small data files of the working folder.
#pragma once
#include <cstddef>

// Reads at most `size` bytes; the number read, or -1 when the file does not open.
int read_small_file(const char* name, unsigned char* bytes, size_t size);
// Writes a temporary file beside `name`, flushes it to disk and renames it over
// `name`; the old file stays whole when any step fails. False on failure.
bool replace_file(const char* name, const unsigned char* bytes, size_t size);

// From now on both calls above work on files in memory only (a replay):
// nothing is read from or written to the disk.
void keep_data_files_in_memory();
// The contents of one file in memory; a size of -1 makes it absent.
void set_file_in_memory(const char* name, const unsigned char* bytes, int size);
