// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windows/wide_path.h"
#include <cctype>
#include <cstring>
#include <windows.h>

// Two passes: the first call, with no buffer, gives the UTF-16 length, and the second fills a
// string of exactly that size. Empty text returns before either call.
std::wstring wide_text(const std::string& text) {
    if (text.empty()) return L"";
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring wide((size_t)n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), wide.data(), n);
    return wide;
}

std::string utf8_text(const wchar_t* text, int length) {
    if (length < 0) length = (int)wcslen(text);
    if (length == 0) return "";
    int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::wstring wide_path(const std::string& path) {
    std::wstring wide = wide_text(path);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    // Short paths, and those already prefixed, are returned with only the slashes turned. With
    // MAX_PATH at 260 the limit is 248 UTF-16 units, so a 250-unit path goes on to get the prefix.
    if (wide.size() < MAX_PATH - 12 || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    // the prefix turns off Windows' own clean-up of the path, so the path is
    // made whole and clean first
    DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) return wide;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    full.resize(n);
    // A network path \\server\share becomes \\?\UNC\server\share: its two leading backslashes are
    // replaced, not kept.
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string game_path(const std::wstring& path) {
    std::wstring plain = path;
    // Undoes wide_path's prefixes. The UNC form's eight characters are cut and two backslashes are
    // put back, so \\?\UNC\srv\x gives //srv/x after the slashes are swapped.
    if (plain.rfind(L"\\\\?\\UNC\\", 0) == 0) plain = L"\\\\" + plain.substr(8);
    else if (plain.rfind(L"\\\\?\\", 0) == 0) plain = plain.substr(4);
    std::string utf8 = utf8_text(plain.c_str(), (int)plain.size());
    for (char& c : utf8)
        if (c == '\\') c = '/';
    return utf8;
}

bool is_reserved_name(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // the part before the first dot, trailing spaces ignored, as Windows does
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // Example: "C:/save/Com3.txt" keeps "Com3", which upper-cases to "COM3" and is reserved;
    // "com0" and "COMX" are not.
    std::string upper;
    for (char c : name) upper += (char)toupper((unsigned char)c);
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : devices)
        if (upper == device) return true;
    // COM1-COM9 and LPT1-LPT9
    return upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) && upper[3] >= '1' &&
           upper[3] <= '9';
}

std::string system_error_text(unsigned long code) {
    wchar_t* words = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, (wchar_t*)&words, 0, nullptr);
    // FormatMessageW allocates the buffer itself, so LocalFree must follow. When the system has no
    // text, the code alone is given, as in "error 5".
    std::string text = n ? utf8_text(words, (int)n) : "error " + std::to_string(code);
    if (words) LocalFree(words);
    // Trailing line ends, spaces and the final period are removed, and inner line breaks become
    // spaces, so the text fits on one line of a message.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}
