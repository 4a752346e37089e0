// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the platform opens for the game (pictures, sounds, the icon)
// goes through these: an archive named after a folder wins over the folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

void archive_set_extension(const char* ext);
void archive_set_enabled(int flag);
void archive_set_key(const char* key);   // nullptr or "": no key string

constexpr int MAX_OPEN_FILES = 512;

int stream_open(const char* path);       // a handle >= 0, or -1
size_t stream_read(int handle, void* buffer, size_t size);
int stream_seek(int handle, long long offset, int origin);   // 0 start, 1 current, 2 end; 0 ok, -1 error
long long stream_tell(int handle);
int stream_at_end(int handle);
void stream_close(int handle);

// No picture or sound the game uses comes near this; a larger file (a sparse
// file of gigabytes, say) is refused before anything is allocated for it.
constexpr size_t MAX_DATA_FILE_BYTES = (size_t)64 << 20;

// Reads a whole file through the layer; false when it cannot be opened, is
// larger than MAX_DATA_FILE_BYTES or finds no memory.
bool stream_read_file(const char* path, std::vector<uint8_t>& bytes);

// Opens a file by its path inside an archive already open (archive_table.h),
// for tools that name the archive themselves; a handle or -1.
int stream_open_in_archive(int archive, const char* inside_path);
// Closes the archives no open file uses and forgets the last archive search,
// so that archives rewritten since are read afresh.
void archive_forget_unused();
