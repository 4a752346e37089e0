// SPDX-License-Identifier: GPL-3.0-or-later
// velmora-archive: packs a folder into an archive, and lists, extracts or
// prints what an archive holds, with the game's own reader.
#include "tools/archive/pack.h"
#include "archive/archive_table.h"
#include "archive/stream.h"
#include "platform/file_system.h"
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* USAGE =
    "usage: velmora-archive COMMAND [--key KEY] ...\n"
    "  pack DIR OUT.dat      pack the files under DIR (names starting with '.' are left out; names\n"
    "                        must be ASCII without '\\', unique regardless of case, at most 64 folders deep)\n"
    "  list ARCHIVE          one line per file: size, packed size or \"stored\", path\n"
    "  extract ARCHIVE DIR   write every file of the archive under DIR\n"
    "  cat ARCHIVE PATH      write one file of the archive to standard output\n"
    "options:\n"
    "  --key KEY             the archive key string instead of the built-in one (\"\" for none)\n"
    "  --format N            pack: archive version 0 to 4 (default 4; below 2 nothing is compressed)\n"
    "  --code-page N         pack: code page of the names, version 4 (default 932)\n"
    "  --store               pack: store every file uncompressed\n"
    "  --no-times            pack: zero time stamps, so the same files give the same archive\n"
    "exit status: 0 done, 1 failed (the reason on standard error), 2 bad arguments\n";

constexpr int FAILED = 1;
constexpr int BAD_ARGUMENTS = 2;

// A message stays one readable line whatever the names in it: control bytes
// are shown as '?', and a very long message keeps its start and its end.
std::string one_short_line(std::string text) {
    constexpr size_t MOST = 300, HEAD = 150, TAIL = 120;
    for (char& c : text)
        if ((unsigned char)c < 0x20 || c == 0x7f) c = '?';
    if (text.size() > MOST) text = text.substr(0, HEAD) + " ... " + text.substr(text.size() - TAIL);
    return text;
}

int fail(const std::string& reason) {
    fprintf(stderr, "velmora-archive: %s\n", one_short_line(reason).c_str());
    return FAILED;
}

int bad_arguments(const std::string& reason) {
    fprintf(stderr, "velmora-archive: %s (see --help)\n", one_short_line(reason).c_str());
    return BAD_ARGUMENTS;
}

bool parse_number(const char* text, int& value) {
    char* end;
    long v = strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 0x7FFFFFFF) return false;
    value = (int)v;
    return true;
}

// Opens the archive the user named, with a reason when it cannot be read.
int open_named_archive(const std::string& path, std::string& reason) {
    FILE* f = open_regular_file(path.c_str());
    if (!f) {
        reason = path + ": cannot read (not a readable regular file)";
        return -1;
    }
    fclose(f);
    int index = open_archive(path);
    if (index < 0) reason = path + ": not an archive";
    return index;
}

// Opens the archive the user named and lists its files; -1 with a reason.
int open_and_list(const std::string& path, std::vector<ArchiveListing>& files, std::string& reason) {
    int index = open_named_archive(path, reason);
    if (index >= 0 && !list_archive(index, files)) {
        reason = path + ": damaged directory table";
        return -1;
    }
    return index;
}

// Names come from the archive: one that could climb out of the folder is refused.
bool safe_to_extract(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos) return false;
        start = end + 1;
    }
    return true;
}

// Copies one file of the archive to `out`; false when it cannot be read
// whole (a read that ends early is a read error, not the end of the file).
bool copy_entry(int archive, const std::string& inside, uint32_t size, FILE* out, bool& write_failed) {
    int handle = stream_open_in_archive(archive, inside.c_str());
    if (handle < 0) return false;
    uint8_t chunk[65536];
    size_t n;
    uint64_t copied = 0;
    while ((n = stream_read(handle, chunk, sizeof chunk)) > 0) {
        if (fwrite(chunk, 1, n, out) != n) write_failed = true;
        copied += n;
    }
    stream_close(handle);
    return copied == size;
}

// The first part of `relative` under `folder` that is a symbolic link, or "".
// Extracting never writes through one: it could point anywhere.
std::string linked_part(const std::filesystem::path& folder, const std::string& relative) {
    std::filesystem::path at = folder;
    for (const auto& part : std::filesystem::path(relative)) {
        at /= part;
        struct stat info;
        if (lstat(at.c_str(), &info) != 0) return "";
        if (S_ISLNK(info.st_mode)) return at.string();
    }
    return "";
}

// Creates or empties `target` for writing, never following a link at its name.
FILE* open_target(const std::filesystem::path& target) {
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FILE* out = fdopen(fd, "wb");
    if (!out) close(fd);
    return out;
}

int run_pack(const std::vector<std::string>& args, const PackOptions& options) {
    if (args.size() != 2) return bad_arguments("pack takes DIR and OUT.dat");
    std::string error;
    if (!pack_folder(args[0], args[1], options, error)) return fail(error);
    return 0;
}

int run_list(const std::vector<std::string>& args) {
    if (args.size() != 1) return bad_arguments("list takes ARCHIVE");
    std::string reason;
    std::vector<ArchiveListing> files;
    int archive = open_and_list(args[0], files, reason);
    if (archive < 0) return fail(reason);
    for (const ArchiveListing& f : files) {
        if (is_compressed(archive, f.entry))
            printf("%10u %10u  %s\n", f.entry.size, f.entry.packed_size, f.path.c_str());
        else
            printf("%10u     stored  %s\n", f.entry.size, f.path.c_str());
    }
    return fflush(stdout) == 0 ? 0 : fail("standard output: cannot write");
}

int run_extract(const std::vector<std::string>& args) {
    if (args.size() != 2) return bad_arguments("extract takes ARCHIVE and DIR");
    std::string reason;
    std::vector<ArchiveListing> files;
    int archive = open_and_list(args[0], files, reason);
    if (archive < 0) return fail(reason);
    for (const ArchiveListing& f : files)
        if (!safe_to_extract(f.path)) return fail(args[0] + ": unsafe name \"" + f.path + "\", nothing extracted");

    for (const ArchiveListing& f : files) {
        std::filesystem::path target = std::filesystem::path(args[1]) / f.path;
        std::string link = linked_part(args[1], f.path);
        if (!link.empty()) return fail(link + ": a symbolic link, not written through");
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        FILE* out = open_target(target);
        if (!out) return fail(target.string() + ": cannot write");
        bool write_failed = false;
        bool read = copy_entry(archive, f.path, f.entry.size, out, write_failed);
        write_failed = fclose(out) != 0 || write_failed;
        // a file cut short is worse than none
        if (!read || write_failed) remove(target.c_str());
        if (!read) return fail(args[0] + ": " + f.path + ": cannot be read whole");
        if (write_failed) return fail(target.string() + ": cannot write");
    }
    return 0;
}

int run_cat(const std::vector<std::string>& args) {
    if (args.size() != 2) return bad_arguments("cat takes ARCHIVE and PATH");
    std::string reason;
    int archive = open_named_archive(args[0], reason);
    if (archive < 0) return fail(reason);
    ArchiveEntry entry;
    if (!find_archive_file(archive, args[1].c_str(), entry)) return fail(args[0] + ": no such entry: " + args[1]);
    bool write_failed = false;
    if (!copy_entry(archive, args[1], entry.size, stdout, write_failed))
        return fail(args[0] + ": " + args[1] + ": cannot be read whole");
    if (write_failed || fflush(stdout) != 0) return fail("standard output: cannot write");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::string key = VELMORA_ARCHIVE_KEY;
    PackOptions options;
    options.ascii_names_only = true;   // names on this system are UTF-8
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            fputs(USAGE, stdout);
            return 0;
        } else if (a == "--key" && has_value) {
            key = argv[++i];
        } else if (a == "--format" && has_value) {
            if (!parse_number(argv[++i], options.version) || options.version > ARCHIVE_NEWEST_VERSION)
                return bad_arguments(std::string("no archive version ") + argv[i]);
        } else if (a == "--code-page" && has_value) {
            int code_page;
            if (!parse_number(argv[++i], code_page)) return bad_arguments(std::string("bad code page ") + argv[i]);
            options.code_page = (uint32_t)code_page;
        } else if (a == "--store") {
            options.compress = false;
        } else if (a == "--no-times") {
            options.time_stamps = false;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return bad_arguments("unknown option " + a);
        } else {
            args.push_back(a);
        }
    }
    if (args.empty()) return bad_arguments("no command");
    std::string command = args[0];
    args.erase(args.begin());

    archive_set_key(key.c_str());
    options.key = make_archive_key(key.empty() ? nullptr : key.c_str());
    if (command == "pack") return run_pack(args, options);
    if (command == "list") return run_list(args);
    if (command == "extract") return run_extract(args);
    if (command == "cat") return run_cat(args);
    return bad_arguments("unknown command " + command);
}
