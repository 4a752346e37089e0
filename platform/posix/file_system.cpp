// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer on POSIX calls.
#include "platform/file_system.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return false;
}

std::string folder_of(const std::string& name) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

FileKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return FILE_REGULAR;
    if (S_ISDIR(mode)) return FILE_FOLDER;
    if (S_ISLNK(mode)) return FILE_LINK;
    return FILE_OTHER;
}

// The rights a new file gets: the old file's, or what the umask leaves.
mode_t new_file_mode(bool had_old, const struct stat& old) {
    if (had_old && S_ISREG(old.st_mode)) return old.st_mode & 0777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

FILE* stream_of(int fd, const char* mode) {
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, mode);
    if (!f) close(fd);
    return f;
}

}  // namespace

bool file_facts(const std::string& path, FileFacts& facts, bool follow_links, std::string* why) {
    facts = FileFacts{};
    struct stat info;
    if ((follow_links ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0)
        return errno == ENOENT ? true : fail(why, strerror(errno));
    facts.kind = kind_of(info.st_mode);
    facts.size = (uint64_t)info.st_size;
    facts.volume = (uint64_t)info.st_dev;
    facts.index = (uint64_t)info.st_ino;
    // no write right for anyone, or none for this user
    facts.read_only = facts.kind == FILE_REGULAR &&
                      ((info.st_mode & 0222) == 0 || (access(path.c_str(), W_OK) != 0 && errno == EACCES));
    return true;
}

// A FIFO opened for reading waits for a writer, so the kind is checked before
// the open and again on what was opened (the name may have changed in between).
FILE* open_regular_file(const char* path, OpenFailure* failure, std::string* why) {
    OpenFailure ignored;
    if (!failure) failure = &ignored;
    struct stat info;
    if (stat(path, &info) != 0) {
        *failure = errno == ENOENT ? OPEN_MISSING : OPEN_REFUSED;
        fail(why, strerror(errno));
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        *failure = OPEN_NOT_REGULAR;
        return nullptr;
    }
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *failure = errno == ENOENT ? OPEN_MISSING : OPEN_REFUSED;
        fail(why, strerror(errno));
        return nullptr;
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        *failure = OPEN_NOT_REGULAR;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = stream_of(fd, "rb");
    if (!f) {
        *failure = OPEN_REFUSED;
        fail(why, strerror(errno));
    }
    return f;
}

bool open_file_size(FILE* file, uint64_t& size) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0) return false;
    size = (uint64_t)info.st_size;
    return true;
}

FILE* open_file_to_write(const std::string& path) { return fopen(path.c_str(), "wb"); }

FILE* create_new_file(const std::string& path, bool& name_taken) {
    // created here or not at all: whatever stands at the name, a dangling
    // link included, is never opened
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    name_taken = fd < 0 && errno == EEXIST;
    FILE* f = stream_of(fd, "wb");
    if (fd >= 0 && !f) remove(path.c_str());
    return f;
}

FILE* create_file_beside(const std::string& path, std::string& temporary, std::string* why) {
    struct stat old;
    bool had_old = lstat(path.c_str(), &old) == 0;
    // a fresh name in the same folder, created exclusively: a link or file
    // planted at a fixed temporary name is never written through
    temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        fail(why, strerror(errno));
        return nullptr;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    FILE* f = fchmod(fd, new_file_mode(had_old, old)) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!f) {
        fail(why, strerror(errno));
        close(fd);
        unlink(temporary.c_str());
    }
    return f;
}

bool flush_to_disk(FILE* file, std::string* why) {
    if (fflush(file) != 0 || fsync(fileno(file)) != 0) return fail(why, strerror(errno));
    return true;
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

bool remove_file(const std::string& path) { return unlink(path.c_str()) == 0; }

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

bool is_absolute_path(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string current_folder() {
    char* here = getcwd(nullptr, 0);
    std::string folder = here ? here : "";
    free(here);
    return folder;
}

std::string absolute_path(const std::string& path) {
    if (path.empty() || is_absolute_path(path)) return path;
    std::string here = current_folder();
    return here.empty() ? path : here + "/" + path;
}

bool enter_folder(const std::string& folder, std::string* why) {
    return chdir(folder.c_str()) == 0 || fail(why, strerror(errno));
}

// One pass along the path, in place: a path of many thousands of parts costs
// no more than its length.
bool make_folders(const std::string& folder, std::string& why) {
    struct stat info;
    if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    std::string path = folder;
    for (size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/') continue;
        if (path[at - 1] == '/') continue;   // "a//b" names "a/b"
        char kept = path[at];
        path[at] = '\0';
        // private to the player, as the XDG rules ask
        bool made = mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
        int error = errno;
        // what stands there must be a folder (or a link to one)
        if (made && stat(path.c_str(), &info) != 0) made = false, error = errno;
        else if (made && !S_ISDIR(info.st_mode)) made = false, error = ENOTDIR;
        if (!made) {
            why = error == ENOTDIR ? std::string(path.c_str()) + " is not a folder" : strerror(error);
            return false;
        }
        path[at] = kept;
    }
    return true;
}

bool folder_readable(const std::string& folder, std::string* why) {
    return access(folder.c_str(), R_OK | X_OK) == 0 || fail(why, strerror(errno));
}

size_t longest_path() { return PATH_MAX - 1; }
