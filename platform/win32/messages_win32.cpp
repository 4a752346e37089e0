// SPDX-License-Identifier: GPL-3.0-or-later
// Where the game's one-line messages go on Windows. The window program has no
// console of its own: started from a console it prints there; started from
// Explorer or the Start menu its lines are kept in a file of its own and shown
// in a message box if it ends with a failure, so nobody waits on a click when
// standard error leads somewhere (a console, a file, a test's pipe).
#include "platform/win32/win32_parts.h"
#include "platform/windows/wide_path.h"
#include <cstdio>
#include <windows.h>

namespace {

bool keeping_lines;
std::wstring kept_file;
std::wstring caption;

bool leads_somewhere(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void win32_messages_start(const char* program) {
    caption = wide_text(program);
    if (leads_somewhere(STD_ERROR_HANDLE)) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        freopen("CONOUT$", "w", stderr);
        if (!leads_somewhere(STD_OUTPUT_HANDLE)) freopen("CONOUT$", "w", stdout);
        return;
    }
    std::wstring folder(MAX_PATH + 1, L'\0');
    DWORD n = GetTempPathW((DWORD)folder.size(), folder.data());
    if (n == 0 || n > folder.size()) return;
    folder.resize(n);
    kept_file = folder + L"velmora-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    keeping_lines = _wfreopen(kept_file.c_str(), L"w+b", stderr) != nullptr;
}

void win32_messages_end(int status) {
    if (!keeping_lines) return;
    fflush(stderr);
    std::string lines;
    if (status != 0) {
        fseek(stderr, 0, SEEK_SET);
        char chunk[1024];
        for (size_t got; (got = fread(chunk, 1, sizeof chunk, stderr)) > 0 && lines.size() < 16384;)
            lines.append(chunk, got);
    }
    fclose(stderr);
    DeleteFileW(kept_file.c_str());
    keeping_lines = false;
    if (status == 0 || lines.empty()) return;
    MessageBoxW(nullptr, wide_text(lines).c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}
