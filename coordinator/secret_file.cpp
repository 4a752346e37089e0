// SPDX-License-Identifier: GPL-3.0-or-later
#include "coordinator/secret_file.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr size_t MOST_SECRET_BYTES = 4096;

bool read_secret_file(const std::string& path, std::string& secret, std::string& error) {
    secret.clear();
    // the checks look at the file opened, not at a name that may change under them
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot read the secret file " + path + " (" + strerror(errno) + ")";
        return false;
    }
    struct stat st;
    bool ok = false;
    char mode[8];
    if (fstat(fd, &st) != 0) {
        error = "cannot read the secret file " + path + " (" + strerror(errno) + ")";
    } else if (!S_ISREG(st.st_mode)) {
        error = "the secret file " + path + " is not a regular file";
    } else if (st.st_uid != 0 && st.st_uid != geteuid()) {
        error = "the secret file " + path + " belongs to another user: it must be root's";
    } else if ((st.st_mode & 0037) != 0 || ((st.st_mode & 0040) && st.st_gid != 0)) {
        snprintf(mode, sizeof mode, "%04o", (unsigned)(st.st_mode & 07777));
        error = "the secret file " + path + " can be read by others than root (mode " + mode +
                "): make it root's alone (chmod 600 " + path + ")";
    } else if ((size_t)st.st_size > MOST_SECRET_BYTES) {
        error = "the secret file " + path + " is larger than 4 KB";
    } else {
        char buffer[MOST_SECRET_BYTES + 1];
        // Asks for one byte more than the limit, so a file that grew past it since fstat is
        // refused.
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 || (size_t)n > MOST_SECRET_BYTES) {
            error = "cannot read the secret file " + path;
        } else {
            secret.assign(buffer, (size_t)n);
            // Strips one trailing "\n" and then one "\r", so a file ending in "\r\n" gives a
            // one-line secret.
            if (!secret.empty() && secret.back() == '\n') secret.pop_back();
            if (!secret.empty() && secret.back() == '\r') secret.pop_back();
            ok = !secret.empty() && secret.find_first_of("\r\n") == std::string::npos;
            if (!ok) error = "the secret file " + path + (secret.empty() ? " is empty" : " holds more than one line");
            explicit_bzero(buffer, sizeof buffer);
        }
    }
    close(fd);
    // On any failure the caller is left with an empty secret.
    if (!ok) secret.clear();
    return ok;
}
