// SPDX-License-Identifier: GPL-3.0-or-later
// Where an installed game lives on Windows: the installer puts velmora.exe in
// its folder and the data set in share\ under it (a folder of that name holds
// no data.dat of its own, so the program's folder is never taken for a data
// set), and the player's files go to %APPDATA%\Velmora. A zip unpacked
// anywhere holds data.dat beside the programs and keeps its files there.
#include "platform/file_system.h"
#include "platform/windows/wide_path.h"
#include <windows.h>

static std::string program_folder() {
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, path.data(), (DWORD)path.size());
    if (n == 0 || n >= path.size()) return "";
    path.resize(n);
    std::string whole = game_path(path);
    size_t slash = whole.rfind('/');
    return slash == std::string::npos ? "" : whole.substr(0, slash);
}

InstalledFolders installed_folders() {
    InstalledFolders installed;
    std::string folder = program_folder();
    if (!folder.empty()) installed.data_folder = folder + "/share";
    const wchar_t* appdata = _wgetenv(L"APPDATA");
    std::string base = appdata ? game_path(appdata) : "";
    if (is_absolute_path(base)) {
        installed.player_folder = (base.back() == '/' ? base : base + "/") + "Velmora";
        installed.player_folder_source = "APPDATA";
    } else {
        installed.problem = "APPDATA names no folder to keep config.dat and save.dat in";
    }
    return installed;
}

std::string credits_file() {
    std::string folder = program_folder();
    if (folder.empty()) return "";
    for (const std::string& path : {folder + "/CREDITS", folder + "/share/CREDITS"}) {
        FileFacts facts;
        if (file_facts(path, facts) && facts.kind == FILE_REGULAR) return path;
    }
    return "";
}
