#include "platform/safe_file.h"
#include <cerrno>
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

void set_small_file_folder(const std::string& folder) { small_file_folder = folder; }

std::string path_in_small_file_folder(const char* name) { return small_file_path(name); }

FILE* open_regular_file(const char* path) {
    int fd = open_regular(path);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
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

    // A fresh name in the same folder, created exclusively: a link or file
    // planted at a fixed temporary name is never written through.
    std::string temporary = std::string(name) + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return fail(why, strerror(errno));
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    bool ok = fchmod(fd, new_file_mode(had_old, old)) == 0 && write_all(fd, bytes, size) && fsync(fd) == 0;
    std::string reason = ok ? "" : strerror(errno);
    if (close(fd) != 0 && ok) ok = false, reason = strerror(errno);
    if (ok && rename(temporary.c_str(), name) != 0) ok = false, reason = strerror(errno);
    if (!ok) {
        unlink(temporary.c_str());
        return fail(why, reason);
    }
    // the rename itself must reach the disk, or a power cut could bring back the old name
    int folder = open(folder_of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        bool synced = fsync(folder) == 0 || errno == EINVAL;   // EINVAL: the file system cannot
        reason = synced ? "" : strerror(errno);
        close(folder);
        if (!synced) return fail(why, "written, but the folder could not be flushed: " + reason);
    }
    return true;
}
