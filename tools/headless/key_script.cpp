#include "tools/headless/key_script.h"
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <sstream>

struct KeyName { const char* name; int code; };
static constexpr KeyName KEY_NAMES[] = {
    {"ESC", 0x01}, {"Z", 0x2C}, {"X", 0x2D}, {"C", 0x2E}, {"UP", 0xC8}, {"DOWN", 0xD0},
    {"LEFT", 0xCB}, {"RIGHT", 0xCD}, {"LCTRL", 0x1D}, {"RCTRL", 0x9D}, {"LSHIFT", 0x2A},
    {"RSHIFT", 0x36}, {"LALT", 0x38}, {"RALT", 0xB8}, {"F4", 0x3E},
};

int key_code_by_name(const std::string& name) {
    for (const KeyName& k : KEY_NAMES)
        if (name == k.name) return k.code;
    if (name.size() == 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        char* end = nullptr;
        long v = strtol(name.c_str() + 2, &end, 16);
        if (*end == '\0' && end != name.c_str() + 2) return (int)v;
    }
    return -1;
}

bool parse_key_names(const std::string& text, std::vector<int>& keys, std::string& error) {
    std::istringstream words(text);
    std::string word;
    keys.clear();
    while (words >> word) {
        int code = key_code_by_name(word);
        if (code < 0) {
            error = "unknown key name '" + word + "'";
            return false;
        }
        keys.push_back(code);
    }
    return true;
}

// A whole positive number and nothing else.
static bool parse_frame(const std::string& text, int& frame) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    frame = atoi(text.c_str());
    return frame >= 1;
}

bool parse_key_script(const std::string& text, std::vector<KeyScriptLine>& lines, std::string& error) {
    std::istringstream input(text);
    std::string line;
    lines.clear();
    for (int number = 1; std::getline(input, line); number++) {
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string frames;
        if (!(words >> frames)) continue;   // blank or comment only
        std::string where = "line " + std::to_string(number) + ": ";
        KeyScriptLine entry{};
        size_t dash = frames.find('-');
        bool ok = dash == std::string::npos
                      ? parse_frame(frames, entry.first) && (entry.last = entry.first, true)
                      : parse_frame(frames.substr(0, dash), entry.first) &&
                            parse_frame(frames.substr(dash + 1), entry.last);
        if (!ok) {
            error = where + "bad frame '" + frames + "'";
            return false;
        }
        if (entry.last < entry.first) {
            error = where + "frame range runs backwards '" + frames + "'";
            return false;
        }
        std::string rest;
        std::getline(words, rest);
        std::string reason;
        if (!parse_key_names(rest, entry.keys, reason)) {
            error = where + reason;
            return false;
        }
        lines.push_back(entry);
    }
    return true;
}

void index_key_script(const std::vector<KeyScriptLine>& lines, KeyScriptIndex& index) {
    index = KeyScriptIndex{};
    index.lines = lines;
    for (int i = 0; i < (int)lines.size(); i++) {
        index.changes.push_back({lines[i].first, true, i});
        index.changes.push_back({lines[i].last + 1, false, i});
    }
    std::stable_sort(index.changes.begin(), index.changes.end(),
                     [](const KeyChange& a, const KeyChange& b) { return a.frame < b.frame; });
}

void keys_for_indexed_frame(KeyScriptIndex& index, int frame, unsigned char* state) {
    if (frame < index.frame) {
        index.next = 0;
        memset(index.held, 0, sizeof index.held);
    }
    index.frame = frame;
    for (; index.next < index.changes.size() && index.changes[index.next].frame <= frame; index.next++) {
        const KeyChange& change = index.changes[index.next];
        for (int k : index.lines[change.line].keys) index.held[k & 0xff] += change.down ? 1 : -1;
    }
    for (int k = 0; k < 256; k++) state[k] = index.held[k] > 0;
}

std::string key_name_by_code(int code) {
    for (const KeyName& k : KEY_NAMES)
        if (k.code == code) return k.name;
    char hex[8];
    snprintf(hex, sizeof hex, "0x%02X", code & 0xff);
    return hex;
}
