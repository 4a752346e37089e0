// SPDX-License-Identifier: GPL-3.0-or-later
// Paths as the data layer sees them: made whole against the working folder,
// cleaned of "." and "..", and raised to upper case for the archive search.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Which bytes begin a two-byte character. Its second byte is never taken for
// a separator or a letter, so Shift-JIS names whose second byte is '\' or a
// letter survive the cleaning and the case folding untouched.
enum DoubleByteRule {
    DOUBLE_BYTE_NONE,        // every byte stands alone (the working folder on this system, UTF-8)
    DOUBLE_BYTE_SHIFT_JIS,   // 0x81..0x9F and 0xE0..0xFC begin a pair
    DOUBLE_BYTE_HIGH,        // any byte from 0x80 begins a pair (code pages 936, 949, 950)
};

constexpr int CODE_PAGE_SHIFT_JIS = 932;

// The rule of an archive's code page: 936, 949 and 950 take any high byte as a
// lead byte, every other value is read as Shift-JIS.
DoubleByteRule double_byte_rule_of(int code_page);
bool begins_double_byte(uint8_t byte, DoubleByteRule rule);
inline bool is_separator(char c) { return c == '/' || c == '\\'; }

// Raises a..z to A..Z in place, leaving both bytes of a double-byte character alone.
void fold_upper(char* text, size_t length, DoubleByteRule rule);

// A full path in two spellings of equal length: `real` keeps the letters as
// given (the file system here tells cases apart), `folded` has them raised.
// Separators are '/' in both; every '/' is a separator.
struct FullPath {
    std::string real;
    std::string folded;
};

// Makes `path` whole against `cwd`. A path starting with two separators is a
// network path; with one, it starts at the root of the working folder's
// drive; with a drive letter and colon (only when `cwd` has one), at that
// drive; anything else is appended to `cwd`. Names in `path` follow the
// Shift-JIS rule; `cwd` comes from the system and follows `cwd_rule`.
// False for an empty path.
bool make_full_path(const char* path, const char* cwd, DoubleByteRule cwd_rule, FullPath& out);
// The same against the process's working folder.
bool make_full_path(const char* path, FullPath& out);

// The path as given with its separators turned into '/': what a loose file is
// opened by, so its letters keep their case.
std::string loose_file_path(const char* path);
