// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer: everything the game asks of the system's files and folders.
// platform/posix/ answers it with POSIX calls; a system without them brings a
// folder of its own. Paths are UTF-8 in the system's own form ('/' separates
// folders on every system; a system may take its own separator too), and
// every file is opened in binary mode, so the same bytes are read and written
// everywhere.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

enum FileKind {
    FILE_MISSING,   // nothing by that name
    FILE_REGULAR,
    FILE_FOLDER,
    FILE_LINK,      // only when links are not followed
    FILE_OTHER,     // a device, a FIFO, a socket: never a data file
};

struct FileFacts {
    FileKind kind = FILE_MISSING;
    bool read_only = false;           // a regular file the player took the write right from
    uint64_t size = 0;
    uint64_t volume = 0, index = 0;   // two names with the same pair are one file
};

// What `path` names, links followed or not. False with `why` when it cannot
// be looked at for another reason than being absent (absent: true, FILE_MISSING).
bool file_facts(const std::string& path, FileFacts& facts, bool follow_links = true, std::string* why = nullptr);

enum OpenFailure { OPEN_MISSING, OPEN_NOT_REGULAR, OPEN_REFUSED };
// Opens `path` for reading when it is a regular file; nullptr for anything
// else (missing, a folder, a FIFO, a device), without ever blocking.
FILE* open_regular_file(const char* path, OpenFailure* failure = nullptr, std::string* why = nullptr);
// The size of an open file; false when the system cannot tell.
bool open_file_size(FILE* file, uint64_t& size);

// Opens `path` for writing from its start, made when missing (a run's trace,
// pictures and sound).
FILE* open_file_to_write(const std::string& path);
// A file made new at `path`, or nullptr: `name_taken` when anything already
// stands at that name (a file, a folder, a link, dangling or not), which is
// never written through.
FILE* create_new_file(const std::string& path, bool& name_taken);
// A new file beside `path` (same folder, created exclusively, never through a
// link) with the rights a replacement of `path` should have, open for
// writing; its name goes to `temporary`. nullptr with `why`.
FILE* create_file_beside(const std::string& path, std::string& temporary, std::string* why = nullptr);
// Pushes what was written to `file` through to the disk.
bool flush_to_disk(FILE* file, std::string* why = nullptr);
// Puts `temporary` in place of `path` in one step and flushes the folder, so
// the new name survives a power cut. False with `why`; `temporary` is then left.
bool put_file_in_place(const std::string& temporary, const std::string& path, std::string* why = nullptr);
bool remove_file(const std::string& path);

// `path` with links followed (at its end too, dangling or not) and its folder
// resolved as the system sees it, with '/' between folders; absolute when
// `path` is.
std::string resolved_path(const std::string& path);
bool is_absolute_path(const std::string& path);
// `path` made whole against the working folder (unchanged when absolute).
std::string absolute_path(const std::string& path);
// The working folder, "" when the system cannot tell.
std::string current_folder();
bool enter_folder(const std::string& folder, std::string* why = nullptr);
// Makes `folder` and the missing folders above it, private to the player.
bool make_folders(const std::string& folder, std::string& why);
// True when the player may list `folder` and open what is in it.
bool folder_readable(const std::string& folder, std::string* why = nullptr);
// The longest path the system takes, in bytes.
size_t longest_path();

// Where an installed game reads its data set and keeps the player's files,
// by this system's rule.
struct InstalledFolders {
    std::string data_folder;                  // "" when the program's folder is unknown
    std::string player_folder;                // "" (with `problem`) when the system names none
    const char* player_folder_source = "";   // what named it, for messages
    std::string problem;
};
InstalledFolders installed_folders();
// The credits of the libraries and fonts the game is built with: CREDITS
// beside the program (a build folder) or where this system's install puts
// it; "" when neither is there.
std::string credits_file();
