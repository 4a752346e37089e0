// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/safe_file.h"
#include "platform/file_system.h"
#include <cerrno>
#include <cstring>

// While a replay runs the data files live here: reads come from the recorded
// contents and writes stay in memory, so a replay never touches the player's files.
struct FileInMemory {
    std::string name;
    std::string bytes;
    bool present;
};
static bool files_in_memory = false;
static FileInMemory memory_files[4];
static int memory_file_count = 0;

static FileInMemory* memory_file(const char* name) {
    for (int i = 0; i < memory_file_count; i++)
        if (memory_files[i].name == name) return &memory_files[i];
    if (memory_file_count == (int)(sizeof memory_files / sizeof memory_files[0])) return nullptr;
    memory_files[memory_file_count] = FileInMemory{name, "", false};
    return &memory_files[memory_file_count++];
}

void keep_data_files_in_memory() {
    files_in_memory = true;
    memory_file_count = 0;
}

void set_file_in_memory(const char* name, const unsigned char* bytes, int size) {
    FileInMemory* f = memory_file(name);
    if (!f) return;
    f->present = size >= 0;
    f->bytes.assign((const char*)bytes, size > 0 ? (size_t)size : 0);
}

namespace {

bool fail(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return false;
}

// Reads up to `size` bytes; a read the system broke off is taken up again.
size_t read_some(FILE* file, void* bytes, size_t size, bool& failed) {
    size_t got = 0;
    failed = false;
    while (got < size) {
        size_t n = fread((char*)bytes + got, 1, size - got, file);
        got += n;
        if (n > 0) continue;
        if (ferror(file) && errno == EINTR) {
            clearerr(file);
            continue;
        }
        failed = ferror(file) != 0;
        break;
    }
    return got;
}

std::string small_file_folder;

std::string small_file_path(const char* name) {
    if (small_file_folder.empty() || is_absolute_path(name)) return name;
    return small_file_folder + "/" + name;
}

}  // namespace

FILE* open_new_version(const std::string& path, std::string& target, std::string& temporary, std::string& why) {
    temporary.clear();
    target = resolved_path(path);
    FileFacts facts;
    bool exists = file_facts(target, facts) && facts.kind != FILE_MISSING;
    if (exists && facts.kind != FILE_REGULAR) {
        // a device or a FIFO holds nothing to keep: it is written as it is
        FILE* f = open_file_to_write(path);
        if (!f) why = strerror(errno);
        return f;
    }
    if (exists && facts.read_only) {
        why = "the file is read-only";
        return nullptr;
    }
    return create_file_beside(target, temporary, &why);
}

void set_small_file_folder(const std::string& folder) { small_file_folder = folder; }

std::string path_in_small_file_folder(const char* name) { return small_file_path(name); }

static std::string size_text(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

bool read_bounded_text(const char* path, size_t most_bytes, size_t longest_line, std::string& text,
                       std::string& why) {
    text.clear();
    OpenFailure failure;
    std::string reason;
    FILE* file = open_regular_file(path, &failure, &reason);
    if (!file) {
        why = failure == OPEN_NOT_REGULAR ? "not a readable regular file" : reason;
        return false;
    }
    uint64_t size = 0;
    bool ok = open_file_size(file, size);
    if (!ok) why = strerror(errno);
    if (ok && size > most_bytes) {
        why = "larger than " + size_text(most_bytes) + ", the most it may hold";
        ok = false;
    }
    if (ok) text.reserve((size_t)size);
    // the file may grow while it is read: the bounds hold for what is read
    size_t line_length = 0, line = 1;
    char chunk[65536];
    while (ok) {
        bool failed;
        size_t n = read_some(file, chunk, sizeof chunk, failed);
        if (failed) {
            why = strerror(errno);
            ok = false;
            break;
        }
        if (n == 0) break;
        if (text.size() + n > most_bytes) {
            why = "larger than " + size_text(most_bytes) + ", the most it may hold";
            ok = false;
            break;
        }
        for (size_t i = 0; i < n && ok; i++) {
            if (chunk[i] == '\n') {
                line++;
                line_length = 0;
            } else if (++line_length > longest_line) {
                why = "line " + std::to_string(line) + " is longer than " + size_text(longest_line) +
                      ", the most a line may hold";
                ok = false;
            }
        }
        text.append(chunk, n);
        if (n < sizeof chunk) break;
    }
    fclose(file);
    if (!ok) text.clear();
    return ok;
}

int read_small_file(const char* name, unsigned char* bytes, size_t size, std::string* why) {
    if (files_in_memory) {
        FileInMemory* f = memory_file(name);
        if (!f || !f->present) return SMALL_FILE_ABSENT;
        size_t got = f->bytes.size() < size ? f->bytes.size() : size;
        memcpy(bytes, f->bytes.data(), got);
        return (int)got;
    }
    OpenFailure failure;
    std::string reason;
    FILE* file = open_regular_file(small_file_path(name).c_str(), &failure, &reason);
    if (!file) {
        // only "no such file" is a new start; anything else is a file the game cannot read
        if (failure == OPEN_MISSING) return SMALL_FILE_ABSENT;
        fail(why, failure == OPEN_NOT_REGULAR ? "not a regular file" : reason);
        return SMALL_FILE_UNREADABLE;
    }
    bool failed;
    size_t got = read_some(file, bytes, size, failed);
    if (failed) fail(why, strerror(errno));
    fclose(file);
    return failed ? SMALL_FILE_UNREADABLE : (int)got;
}

bool read_switch_file(const char* name, bool otherwise) {
    unsigned char bytes[5];
    int got = read_small_file(name, bytes, sizeof bytes);
    bool valid = got == 4 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0 && bytes[0] <= 1;
    return valid ? bytes[0] == 1 : otherwise;
}

void store_switch_file(const char* name, bool on) {
    unsigned char bytes[4] = {(unsigned char)(on ? 1 : 0), 0, 0, 0};
    replace_file(name, bytes, sizeof bytes);
}

bool replace_file(const char* given_name, const unsigned char* bytes, size_t size, std::string* why) {
    if (files_in_memory) {
        set_file_in_memory(given_name, bytes, (int)size);
        return true;
    }
    std::string path = small_file_path(given_name);
    FileFacts old;
    std::string reason;
    if (!file_facts(path, old, false, &reason)) return fail(why, reason);
    if (old.kind != FILE_MISSING && old.kind != FILE_REGULAR && old.kind != FILE_LINK)
        return fail(why, "not a regular file");
    // The rename would go round the player's protection: a file without write
    // rights (or one this user may not write) stays as it is.
    if (old.kind == FILE_REGULAR && old.read_only) return fail(why, "the file is read-only");

    std::string temporary;
    FILE* file = create_file_beside(path, temporary, why);
    if (!file) return false;
    bool ok = fwrite(bytes, 1, size, file) == size && flush_to_disk(file, &reason);
    if (!ok && reason.empty()) reason = strerror(errno);
    if (fclose(file) != 0 && ok) ok = false, reason = strerror(errno);
    if (!ok) {
        remove_file(temporary);
        return fail(why, reason);
    }
    if (!put_file_in_place(temporary, path, why)) {
        // a flush of the folder that failed after the rename leaves nothing to remove
        remove_file(temporary);
        return false;
    }
    return true;
}
