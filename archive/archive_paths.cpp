// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/archive_paths.h"
#include "platform/file_system.h"
#include <algorithm>
#include <vector>

DoubleByteRule double_byte_rule_of(int code_page) {
    if (code_page == 936 || code_page == 949 || code_page == 950) return DOUBLE_BYTE_HIGH;
    return DOUBLE_BYTE_SHIFT_JIS;
}

bool begins_double_byte(uint8_t byte, DoubleByteRule rule) {
    switch (rule) {
    case DOUBLE_BYTE_SHIFT_JIS: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case DOUBLE_BYTE_HIGH: return byte >= 0x80;
    default: return false;
    }
}

static char upper_letter(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

void fold_upper(char* text, size_t length, DoubleByteRule rule) {
    for (size_t i = 0; i < length; i++) {
        if (begins_double_byte((uint8_t)text[i], rule) && i + 1 < length) {
            i++;
            continue;
        }
        text[i] = upper_letter(text[i]);
    }
}

namespace {

struct Component {
    std::string real, folded;
};

// How a full path starts: "" (the root of this system), "C:" or "/" (a
// network path, whose server and share no ".." can leave).
struct PathRoot {
    std::string real, folded;
    size_t fixed = 0;   // leading components that ".." does not remove
};

// Splits `text` at its separators and applies each name to `names`: "." and
// empty names stay, ".." leaves the last name (never one of the root's).
void apply_names(const char* text, DoubleByteRule rule, bool backslash_separates, size_t fixed,
                 std::vector<Component>& names) {
    Component name;
    auto finish = [&]() {
        if (name.real == "..") {
            if (names.size() > fixed) names.pop_back();
        } else if (!name.real.empty() && name.real != ".") {
            names.push_back(name);
        }
        name.real.clear();
        name.folded.clear();
    };
    for (size_t i = 0; text[i]; i++) {
        char c = text[i];
        if (begins_double_byte((uint8_t)c, rule) && text[i + 1]) {
            name.real += c;
            name.real += text[i + 1];
            name.folded += c;
            name.folded += text[i + 1];
            i++;
        } else if (c == '/' || (backslash_separates && c == '\\')) {
            finish();
        } else {
            name.real += c;
            name.folded += upper_letter(c);
        }
    }
    finish();
}

bool has_drive(const char* p) {
    char c = upper_letter(p[0]);
    return c >= 'A' && c <= 'Z' && p[1] == ':';
}

}  // namespace

bool make_full_path(const char* path, const char* cwd, DoubleByteRule cwd_rule, FullPath& out) {
    if (!path || !path[0]) return false;
    if (!cwd) cwd = "";

    // The working folder's own root and names.
    PathRoot cwd_root;
    std::vector<Component> cwd_names;
    bool windows_cwd = has_drive(cwd) || (is_separator(cwd[0]) && is_separator(cwd[1]));
    if (has_drive(cwd)) {
        cwd_root.real.assign(cwd, 2);
        cwd_root.folded = {upper_letter(cwd[0]), ':'};
        apply_names(cwd + 2, cwd_rule, true, 0, cwd_names);
    } else if (windows_cwd) {
        cwd_root = {"/", "/", 2};
        apply_names(cwd + 2, cwd_rule, true, 2, cwd_names);
    } else {
        apply_names(cwd, cwd_rule, false, 0, cwd_names);
    }

    PathRoot root;
    std::vector<Component> names;
    const char* rest = path;
    if (is_separator(path[0]) && is_separator(path[1])) {
        root = {"/", "/", 2};
        rest = path + 2;
    } else if (is_separator(path[0])) {
        // the root of the working folder's drive (or of its network share)
        root = cwd_root;
        names.assign(cwd_names.begin(), cwd_names.begin() + std::min(cwd_names.size(), cwd_root.fixed));
        rest = path + 1;
    } else if (windows_cwd && has_drive(path)) {
        root.real.assign(path, 2);
        root.folded = {upper_letter(path[0]), ':'};
        rest = path + 2;
        bool same_drive = cwd_root.folded == root.folded;
        if (!is_separator(rest[0]) && same_drive) names = cwd_names;
    } else {
        root = cwd_root;
        names = cwd_names;
    }
    apply_names(rest, DOUBLE_BYTE_SHIFT_JIS, true, root.fixed, names);

    out.real = root.real;
    out.folded = root.folded;
    for (const Component& name : names) {
        out.real += '/';
        out.real += name.real;
        out.folded += '/';
        out.folded += name.folded;
    }
    if (out.real.empty()) out.real = out.folded = "/";
    return true;
}

bool make_full_path(const char* path, FullPath& out) {
    std::string cwd = current_folder();
    if (cwd.empty()) return false;
    return make_full_path(path, cwd.c_str(), DOUBLE_BYTE_NONE, out);
}

std::string loose_file_path(const char* path) {
    std::string result;
    for (size_t i = 0; path[i]; i++) {
        if (begins_double_byte((uint8_t)path[i], DOUBLE_BYTE_SHIFT_JIS) && path[i + 1]) {
            result += path[i];
            result += path[++i];
        } else {
            result += path[i] == '\\' ? '/' : path[i];
        }
    }
    return result;
}
