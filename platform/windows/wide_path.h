// SPDX-License-Identifier: GPL-3.0-or-later
// Paths between the game's UTF-8 with '/' and Windows' UTF-16 with '\'.
#pragma once
#include <string>

std::wstring wide_text(const std::string& text);
std::string utf8_text(const wchar_t* text, int length = -1);
// `path` as Windows calls take it: UTF-16, '\' between folders, and the
// long-path prefix once it is over the old limit of 260 characters.
std::wstring wide_path(const std::string& path);
// A path from Windows in the game's form: UTF-8, '/' between folders, no
// long-path prefix.
std::string game_path(const std::wstring& path);
// True for the names Windows keeps for devices (CON, NUL, COM1, LPT1, ...),
// with or without an extension, whatever the folder.
bool is_reserved_name(const std::string& path);
// The system's words for GetLastError()'s code, on one line.
std::string system_error_text(unsigned long code);
