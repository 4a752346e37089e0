// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer on Win32 calls: UTF-16 paths (long ones too), every file in
// binary mode, a replacement put in place by MoveFileExW once its bytes are
// flushed, and reparse points (symbolic links, junctions) treated as links.
#include "platform/file_system.h"
#include "platform/windows/wide_path.h"
#include <cctype>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

bool fail(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return false;
}

bool fail_last(std::string* why) { return fail(why, system_error_text(GetLastError())); }

bool absent(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

std::string folder_of(const std::string& name) {
    size_t slash = name.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    if (slash == 2 && name[1] == ':') return name.substr(0, 3);   // "C:/"
    return slash == 0 ? name.substr(0, 1) : name.substr(0, slash);
}

const DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle to look at `path` itself, folders included, without reading it.
HANDLE look_at(const std::string& path, bool follow_links) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return CreateFileW(wide_path(path).c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING, flags, nullptr);
}

FILE* stream_of(HANDLE handle, int mode, const char* stdio_mode) {
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    int fd = _open_osfhandle((intptr_t)handle, mode | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* f = _fdopen(fd, stdio_mode);
    if (!f) _close(fd);
    return f;
}

// Standard output and error carry the same bytes as on every other system
// (a trace or a line read by a test): no '\r' is put before each '\n'.
const bool standard_streams_binary = [] {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return true;
}();

}  // namespace

bool file_facts(const std::string& path, FileFacts& facts, bool follow_links, std::string* why) {
    facts = FileFacts{};
    if (is_reserved_name(path)) {
        facts.kind = FILE_OTHER;   // a device, whatever folder it seems to be in
        return true;
    }
    HANDLE handle = look_at(path, follow_links);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return absent(error) ? true : fail(why, system_error_text(error));
    }
    BY_HANDLE_FILE_INFORMATION info;
    DWORD type = GetFileType(handle);
    bool got = GetFileInformationByHandle(handle, &info);
    DWORD error = GetLastError();
    CloseHandle(handle);
    if (type != FILE_TYPE_DISK) {
        facts.kind = FILE_OTHER;
        return true;
    }
    if (!got) return fail(why, system_error_text(error));
    if (!follow_links && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) facts.kind = FILE_LINK;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) facts.kind = FILE_FOLDER;
    else facts.kind = FILE_REGULAR;
    facts.size = (uint64_t)info.nFileSizeHigh << 32 | info.nFileSizeLow;
    facts.volume = info.dwVolumeSerialNumber;
    facts.index = (uint64_t)info.nFileIndexHigh << 32 | info.nFileIndexLow;
    facts.read_only = facts.kind == FILE_REGULAR && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    return true;
}

FILE* open_regular_file(const char* path, OpenFailure* failure, std::string* why) {
    OpenFailure ignored;
    if (!failure) failure = &ignored;
    if (is_reserved_name(path)) {
        *failure = OPEN_NOT_REGULAR;
        return nullptr;
    }
    HANDLE handle = CreateFileW(wide_path(path).c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        *failure = absent(error) ? OPEN_MISSING : OPEN_REFUSED;
        fail(why, system_error_text(error));
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(handle);
        *failure = OPEN_NOT_REGULAR;
        return nullptr;
    }
    FILE* f = stream_of(handle, _O_RDONLY, "rb");
    if (!f) {
        *failure = OPEN_REFUSED;
        fail(why, "the file could not be read as a stream");
    }
    return f;
}

bool open_file_size(FILE* file, uint64_t& size) {
    LARGE_INTEGER bytes;
    HANDLE handle = (HANDLE)_get_osfhandle(_fileno(file));
    if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &bytes)) return false;
    size = (uint64_t)bytes.QuadPart;
    return true;
}

FILE* open_file_to_write(const std::string& path) { return _wfopen(wide_path(path).c_str(), L"wb"); }

FILE* create_new_file(const std::string& path, bool& name_taken) {
    name_taken = false;
    if (is_reserved_name(path)) {
        name_taken = true;   // a device stands at every such name
        return nullptr;
    }
    // made here or not at all: a reparse point at the name is never followed
    HANDLE handle = CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        name_taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return nullptr;
    }
    FILE* f = stream_of(handle, _O_WRONLY, "wb");
    if (!f) DeleteFileW(wide_path(path).c_str());
    return f;
}

FILE* create_file_beside(const std::string& path, std::string& temporary, std::string* why) {
    // a fresh name in the same folder, made exclusively: nothing planted at a
    // fixed name is ever written through
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned seed = (unsigned)GetTickCount() ^ (unsigned)GetCurrentProcessId() << 16;
    for (int attempt = 0; attempt < 100; attempt++) {
        temporary = path + ".";
        for (int i = 0; i < 6; i++) {
            seed = seed * 1103515245u + 12345u;
            temporary += letters[(seed >> 16) % 36];
        }
        // sharing the right to rename: a record is put in place while it is still being written
        HANDLE handle = CreateFileW(wide_path(temporary).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            fail(why, system_error_text(error));
            return nullptr;
        }
        FILE* f = stream_of(handle, _O_WRONLY, "wb");
        if (!f) {
            DeleteFileW(wide_path(temporary).c_str());
            fail(why, "the file could not be written as a stream");
        }
        return f;
    }
    fail(why, "no free name for a new file beside it");
    return nullptr;
}

bool flush_to_disk(FILE* file, std::string* why) {
    if (fflush(file) != 0) return fail(why, "the bytes could not be written");
    HANDLE handle = (HANDLE)_get_osfhandle(_fileno(file));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle)) return fail_last(why);
    return true;
}

bool put_file_in_place(const std::string& temporary, const std::string& path, std::string* why) {
    // one step, and through to the disk before it returns: a power cut leaves
    // the old file or the new one
    if (!MoveFileExW(wide_path(temporary).c_str(), wide_path(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail_last(why);
    return true;
}

bool remove_file(const std::string& path) { return DeleteFileW(wide_path(path).c_str()) != 0; }

std::string resolved_path(const std::string& given) {
    std::string path = absolute_path(given);
    // the file itself when it is there (links followed), else its folder
    HANDLE handle = look_at(path, true);
    std::string name;
    if (handle == INVALID_HANDLE_VALUE) {
        // a dangling link is written through as its target, as anywhere
        FileFacts facts;
        if (file_facts(path, facts, false) && facts.kind == FILE_LINK) return path;
        size_t slash = path.find_last_of("/\\");
        if (slash == std::string::npos) return path;
        name = path.substr(slash + 1);
        handle = look_at(folder_of(path), true);
        if (handle == INVALID_HANDLE_VALUE) return path;
    }
    std::wstring final_path(32768, L'\0');
    DWORD n = GetFinalPathNameByHandleW(handle, final_path.data(), (DWORD)final_path.size(), FILE_NAME_NORMALIZED);
    CloseHandle(handle);
    if (n == 0 || n >= final_path.size()) return path;
    final_path.resize(n);
    std::string whole = game_path(final_path);
    if (name.empty()) return whole;
    return whole.back() == '/' ? whole + name : whole + "/" + name;
}

bool is_absolute_path(const std::string& path) {
    auto separator = [](char c) { return c == '/' || c == '\\'; };
    if (path.size() >= 3 && isalpha((unsigned char)path[0]) && path[1] == ':' && separator(path[2])) return true;
    return path.size() >= 2 && separator(path[0]) && separator(path[1]);   // a share: \\server\name
}

std::string current_folder() {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return "";
    std::wstring here(n, L'\0');
    n = GetCurrentDirectoryW(n, here.data());
    here.resize(n);
    std::string folder = game_path(here);
    if (folder.size() > 3 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string absolute_path(const std::string& path) {
    if (path.empty() || is_absolute_path(path)) return path;
    // "C:name" and "/name" lean on a drive's own working folder: Windows knows it
    std::wstring wide = wide_text(path);
    DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    full.resize(n);
    return game_path(full);
}

bool enter_folder(const std::string& folder, std::string* why) {
    return SetCurrentDirectoryW(wide_path(folder).c_str()) || fail_last(why);
}

bool make_folders(const std::string& folder, std::string& why) {
    FileFacts facts;
    if (file_facts(folder, facts) && facts.kind == FILE_FOLDER) return true;
    std::string path = folder;
    for (char& c : path)
        if (c == '\\') c = '/';
    // the drive ("C:/") or the share ("//server/name/") is there or not: it is never made
    size_t first = 0;
    if (path.size() >= 3 && path[1] == ':' && path[2] == '/') first = 3;
    else if (path.rfind("//", 0) == 0) {
        size_t server = path.find('/', 2);
        size_t share = server == std::string::npos ? std::string::npos : path.find('/', server + 1);
        first = share == std::string::npos ? path.size() : share + 1;
    }
    for (size_t at = first; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/') continue;
        if (at == first || path[at - 1] == '/') continue;
        std::string part = path.substr(0, at);
        if (is_reserved_name(part)) {
            why = part + " is a device name";
            return false;
        }
        if (!CreateDirectoryW(wide_path(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            why = system_error_text(GetLastError());
            return false;
        }
        if (!file_facts(part, facts, true, &why)) return false;
        if (facts.kind != FILE_FOLDER) {
            why = part + " is not a folder";
            return false;
        }
    }
    return true;
}

bool folder_readable(const std::string& folder, std::string* why) {
    WIN32_FIND_DATAW found;
    std::string pattern = folder.empty() || folder.back() == '/' || folder.back() == '\\' ? folder + "*" : folder + "/*";
    HANDLE search = FindFirstFileW(wide_path(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND || fail_last(why);
    FindClose(search);
    return true;
}

// 32767 UTF-16 letters; a UTF-8 path of as many bytes always fits
size_t longest_path() { return 32767; }
