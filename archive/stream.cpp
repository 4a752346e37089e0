// SPDX-License-Identifier: GPL-3.0-or-later
// The open files: loose files of the folder, or files inside an archive,
// stored (read straight from the archive file) or compressed (unpacked whole
// when opened).
#include "archive/stream.h"
#include "archive/archive_table.h"
#include "archive/decompress.h"
#include "platform/file_system.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace {

enum FileKind { FILE_FREE, FILE_LOOSE, FILE_IN_ARCHIVE };

struct OpenFile {
    FileKind kind = FILE_FREE;
    FILE* loose = nullptr;
    int archive = -1;
    uint64_t data_start = 0;        // a stored file's first byte in the archive file
    uint64_t size = 0;
    uint64_t position = 0;
    bool at_end = false;
    bool compressed = false;
    std::unique_ptr<uint8_t[]> content;   // a compressed file, unpacked
};

OpenFile open_files[MAX_OPEN_FILES];

OpenFile* file_of(int handle) {
    if (handle < 0 || handle >= MAX_OPEN_FILES || open_files[handle].kind == FILE_FREE) return nullptr;
    return &open_files[handle];
}

bool open_loose(const char* path, OpenFile& f) {
    // a folder, a FIFO or a device is no file to load (a FIFO would block the game)
    FILE* file = open_regular_file(loose_file_path(path).c_str());
    if (!file) return false;
    f.kind = FILE_LOOSE;
    f.loose = file;
    return true;
}

bool open_in_archive(int archive, const ArchiveEntry& entry, OpenFile& f) {
    uint64_t start, length;
    if (!archive_entry_span(archive, entry, start, length)) return false;
    f.size = entry.size;
    f.compressed = is_compressed(archive, entry);
    if (f.compressed) {
        // The block is read, unscrambled and unpacked whole, then let go.
        std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[length]);
        uint32_t stated;
        if (!block || read_archive_bytes(archive, start, block.get(), length) != length ||
            !block_stated_size(block.get(), length, stated) || stated != entry.size)
            return false;
        // not cleared first: a block that cannot fill it is refused before anyone reads it
        f.content.reset(new (std::nothrow) uint8_t[std::max<uint64_t>(entry.size, 1)]);
        if (!f.content || !decompress_block(block.get(), length, f.content.get(), entry.size)) return false;
    }
    f.kind = FILE_IN_ARCHIVE;
    f.archive = archive;
    f.data_start = start;
    return true;
}

int free_handle() {
    for (int i = 0; i < MAX_OPEN_FILES; i++)
        if (open_files[i].kind == FILE_FREE) return i;
    return -1;   // too many files are open at once
}

}  // namespace

void archive_set_extension(const char* ext) {
    std::string e = ext ? std::string(ext).substr(0, 63) : "";
    archive_settings.extension = e.empty() ? "ARC" : e;
}

void archive_set_enabled(int flag) { archive_settings.enabled = flag != 0; }

void archive_set_key(const char* key) {
    // an empty string cannot be repeated to fill the key: it counts as none
    archive_settings.key_given = key && key[0];
    archive_settings.key_string = archive_settings.key_given ? std::string(key).substr(0, KEY_LENGTH) : "";
}

void archive_forget_unused() { close_unused_archives(); }

int stream_open(const char* path) {
    if (!path || !path[0]) return -1;
    int handle = free_handle();
    if (handle < 0) return -1;
    OpenFile& f = open_files[handle];

    FullPath full;
    size_t inside = 0;
    int archive = make_full_path(path, full) ? find_archive_for(full, inside) : -1;
    if (archive < 0) return open_loose(path, f) ? handle : -1;

    // An archive stands for this folder: the file is there, or nowhere.
    ArchiveEntry entry;
    if (find_archive_file(archive, full.real.c_str() + inside, entry) && open_in_archive(archive, entry, f))
        return handle;
    f = OpenFile{};
    release_archive(archive);
    return -1;
}

int stream_open_in_archive(int archive, const char* inside_path) {
    int handle = free_handle();
    ArchiveEntry entry;
    if (handle < 0 || !find_archive_file(archive, inside_path, entry)) return -1;
    retain_archive(archive);
    if (open_in_archive(archive, entry, open_files[handle])) return handle;
    open_files[handle] = OpenFile{};
    release_archive(archive);
    return -1;
}

size_t stream_read(int handle, void* buffer, size_t size) {
    OpenFile* f = file_of(handle);
    if (!f || size == 0) return 0;
    if (f->kind == FILE_LOOSE) return fread(buffer, 1, size, f->loose);
    if (f->position >= f->size) {
        f->at_end = true;
        return 0;
    }
    size_t count = (size_t)std::min<uint64_t>(size, f->size - f->position);
    if (f->compressed)
        memcpy(buffer, f->content.get() + f->position, count);
    else
        count = read_archive_bytes(f->archive, f->data_start + f->position, buffer, count);
    f->position += count;
    return count;
}

int stream_seek(int handle, long long offset, int origin) {
    OpenFile* f = file_of(handle);
    if (!f || origin < 0 || origin > 2) return -1;
    if (f->kind == FILE_LOOSE) {
        static const int whence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
        return fseeko(f->loose, (off_t)offset, whence[origin]) == 0 ? 0 : -1;
    }
    long long base = origin == 0 ? 0 : origin == 1 ? (long long)f->position : (long long)f->size;
    // a file in an archive cannot be left: the position stops at either end
    long long target = offset > 0 && base > LLONG_MAX - offset ? LLONG_MAX : base + offset;
    f->position = (uint64_t)std::clamp<long long>(target, 0, (long long)f->size);
    f->at_end = false;
    return 0;
}

long long stream_tell(int handle) {
    OpenFile* f = file_of(handle);
    if (!f) return -1;
    return f->kind == FILE_LOOSE ? (long long)ftello(f->loose) : (long long)f->position;
}

int stream_at_end(int handle) {
    OpenFile* f = file_of(handle);
    if (!f) return 1;
    return f->kind == FILE_LOOSE ? feof(f->loose) != 0 : f->at_end;
}

void stream_close(int handle) {
    OpenFile* f = file_of(handle);
    if (!f) return;
    if (f->kind == FILE_LOOSE) fclose(f->loose);
    else release_archive(f->archive);
    *f = OpenFile{};
}

bool stream_read_file(const char* path, std::vector<uint8_t>& bytes) {
    int handle = stream_open(path);
    if (handle < 0) return false;
    // room for the whole file and one byte more, so one read usually finds the end
    long long size = 0;
    if (stream_seek(handle, 0, 2) == 0) size = std::max(0LL, stream_tell(handle));
    stream_seek(handle, 0, 0);
    bool ok = size <= (long long)MAX_DATA_FILE_BYTES;
    size_t used = 0;
    try {
        if (ok) bytes.resize((size_t)size + 1);
        while (ok) {
            if (used == bytes.size()) {
                // a file that grows while it is read is held to the same bound
                ok = bytes.size() <= MAX_DATA_FILE_BYTES;
                if (ok) bytes.resize(bytes.size() * 2);
                continue;
            }
            size_t n = stream_read(handle, bytes.data() + used, bytes.size() - used);
            if (n == 0) break;
            used += n;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    stream_close(handle);
    if (!ok) {
        std::vector<uint8_t>().swap(bytes);
        return false;
    }
    bytes.resize(used);
    return true;
}
