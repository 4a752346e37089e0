// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/safe_file.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Opens a regular file for reading without blocking: a FIFO opened for
// reading waits for a writer, so the kind is checked before the open and again
// on what was opened (the name may have changed in between). -1 with errno.
int open_regular(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0) return -1;
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool write_all(int fd, const unsigned char* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= (size_t)n;
    }
    return true;
}

std::string folder_of(const std::string& name) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

// The rights a new file gets: the old file's, or what the umask leaves.
mode_t new_file_mode(bool had_old, const struct stat& old) {
    if (had_old && S_ISREG(old.st_mode)) return old.st_mode & 0777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string small_file_folder;

std::string small_file_path(const char* name) {
    if (small_file_folder.empty() || name[0] == '/') return name;
    return small_file_folder + "/" + name;
}

}  // namespace

std::string resolved_path(const std::string& given) {
    std::string path = given;
    // a link is written through, so what counts is where it leads; the
    // system's own limit of 40 links ends a loop
    for (int hops = 0; hops < 40; hops++) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        std::string target(PATH_MAX, '\0');
        ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || (size_t)n >= target.size()) break;
        target.resize((size_t)n);
        path = target[0] == '/' ? target : folder_of(path) + "/" + target;
    }
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return path;
    std::string name = path.substr(slash + 1);
    char* folder = realpath(folder_of(path).c_str(), nullptr);
    if (!folder) return path;
    std::string whole = std::string(folder) + (folder[1] ? "/" : "") + name;
    free(folder);
    return whole;
}

FILE* open_new_version(const std::string& path, std::string& target, std::string& temporary, std::string& why) {
    temporary.clear();
    target = resolved_path(path);
    struct stat info;
    bool exists = stat(target.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        // a device or a FIFO holds nothing to keep: it is written as it is
        FILE* f = fopen(path.c_str(), "w");
        if (!f) why = strerror(errno);
        return f;
    }
    if (exists && ((info.st_mode & 0222) == 0 || (access(target.c_str(), W_OK) != 0 && errno == EACCES))) {
        why = "the file is read-only";
        return nullptr;
    }
    int fd = create_file_beside(target, temporary, &why);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "w");
    if (!f) {
        why = strerror(errno);
        close(fd);
        unlink(temporary.c_str());
        temporary.clear();
    }
    return f;
}

void set_small_file_folder(const std::string& folder) { small_file_folder = folder; }

std::string path_in_small_file_folder(const char* name) { return small_file_path(name); }

FILE* open_regular_file(const char* path) {
    int fd = open_regular(path);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
}

static std::string size_text(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

bool read_bounded_text(const char* path, size_t most_bytes, size_t longest_line, std::string& text,
                       std::string& why) {
    text.clear();
    int fd = open_regular(path);
    if (fd < 0) {
        why = errno == EINVAL ? "not a readable regular file" : std::string(strerror(errno));
        return false;
    }
    struct stat info;
    bool ok = fstat(fd, &info) == 0;
    if (!ok) why = strerror(errno);
    if (ok && (unsigned long long)info.st_size > most_bytes) {
        why = "larger than " + size_text(most_bytes) + ", the most it may hold";
        ok = false;
    }
    if (ok) text.reserve((size_t)info.st_size);
    // the file may grow while it is read: the bounds hold for what is read
    size_t line_length = 0, line = 1;
    char chunk[65536];
    while (ok) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = strerror(errno);
            ok = false;
            break;
        }
        if (n == 0) break;
        if (text.size() + (size_t)n > most_bytes) {
            why = "larger than " + size_text(most_bytes) + ", the most it may hold";
            ok = false;
            break;
        }
        for (ssize_t i = 0; i < n && ok; i++) {
            if (chunk[i] == '\n') {
                line++;
                line_length = 0;
            } else if (++line_length > longest_line) {
                why = "line " + std::to_string(line) + " is longer than " + size_text(longest_line) +
                      ", the most a line may hold";
                ok = false;
            }
        }
        text.append(chunk, (size_t)n);
    }
    close(fd);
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
    int fd = open_regular(small_file_path(name).c_str());
    if (fd < 0) {
        // only "no such file" is a new start; anything else is a file the game cannot read
        if (errno == ENOENT) return SMALL_FILE_ABSENT;
        fail(why, errno == EINVAL ? "not a regular file" : strerror(errno));
        return SMALL_FILE_UNREADABLE;
    }
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(why, strerror(errno));
            close(fd);
            return SMALL_FILE_UNREADABLE;
        }
        if (n == 0) break;
        got += (size_t)n;
    }
    close(fd);
    return (int)got;
}

int create_file_beside(const std::string& path, std::string& temporary, std::string* why) {
    struct stat old;
    bool had_old = lstat(path.c_str(), &old) == 0;
    // a fresh name in the same folder, created exclusively: a link or file
    // planted at a fixed temporary name is never written through
    temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        fail(why, strerror(errno));
        return -1;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (fchmod(fd, new_file_mode(had_old, old)) != 0) {
        fail(why, strerror(errno));
        close(fd);
        unlink(temporary.c_str());
        return -1;
    }
    return fd;
}

bool put_file_in_place(const std::string& temporary, const std::string& path, std::string* why) {
    if (rename(temporary.c_str(), path.c_str()) != 0) return fail(why, strerror(errno));
    // the rename itself must reach the disk, or a power cut could bring back the old name
    int folder = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        bool synced = fsync(folder) == 0 || errno == EINVAL;   // EINVAL: the file system cannot
        std::string reason = synced ? "" : strerror(errno);
        close(folder);
        if (!synced) return fail(why, "written, but the folder could not be flushed: " + reason);
    }
    return true;
}

bool replace_file(const char* given_name, const unsigned char* bytes, size_t size, std::string* why) {
    if (files_in_memory) {
        set_file_in_memory(given_name, bytes, (int)size);
        return true;
    }
    std::string path = small_file_path(given_name);
    const char* name = path.c_str();
    struct stat old;
    bool had_old = lstat(name, &old) == 0;
    if (!had_old && errno != ENOENT) return fail(why, strerror(errno));
    if (had_old && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) return fail(why, "not a regular file");
    // The rename would go round the player's protection: a file without write
    // rights (or one this user may not write) stays as it is.
    if (had_old && S_ISREG(old.st_mode) &&
        ((old.st_mode & 0222) == 0 || (access(name, W_OK) != 0 && errno == EACCES)))
        return fail(why, "the file is read-only");

    std::string temporary;
    int fd = create_file_beside(path, temporary, why);
    if (fd < 0) return false;
    bool ok = write_all(fd, bytes, size) && fsync(fd) == 0;
    std::string reason = ok ? "" : strerror(errno);
    if (close(fd) != 0 && ok) ok = false, reason = strerror(errno);
    if (!ok) {
        unlink(temporary.c_str());
        return fail(why, reason);
    }
    if (!put_file_in_place(temporary, path, why)) {
        // a flush of the folder that failed after the rename leaves nothing to remove
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
