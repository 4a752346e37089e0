// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/headless/key_script.h"
#include "platform/safe_file.h"
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

// Pairs a name a script writes with its scan code; the table is read both ways, by name in
// key_code_by_name and by code in key_name_by_code, where the first entry with that code wins.
struct KeyName { const char* name; int code; };
static constexpr KeyName KEY_NAMES[] = {
    {"ESC", 0x01}, {"Z", 0x2C}, {"X", 0x2D}, {"C", 0x2E}, {"UP", 0xC8}, {"DOWN", 0xD0},
    {"LEFT", 0xCB}, {"RIGHT", 0xCD}, {"LCTRL", 0x1D}, {"RCTRL", 0x9D}, {"LSHIFT", 0x2A},
    {"RSHIFT", 0x36}, {"LALT", 0x38}, {"RALT", 0xB8}, {"F4", 0x3E}, {"TAB", 0x0F},
    // the online scene's door on the Title, and the keys of its text fields
    {"O", 0x18}, {"ENTER", 0x1C}, {"BACKSPACE", 0x0E},
};

// Looks in the table first, with exact, case-sensitive matching, so "esc" is unknown. Otherwise it
// takes only "0x" or "0X" followed by exactly two hex digits: "0x2c" gives 44, while "0x123" and
// "0x" fail the length check and give -1.
int key_code_by_name(const std::string& name) {
    for (const KeyName& k : KEY_NAMES)
        if (name == k.name) return k.code;
    if (name.size() == 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        char* end = nullptr;
        long v = strtol(name.c_str() + 2, &end, 16);
        // The first test refuses trailing bytes, as in "0x2G"; the second refuses a value with no
        // digits read.
        if (*end == '\0' && end != name.c_str() + 2) return (int)v;
    }
    return -1;
}

// Backslash and single quote are escaped along with non-printing bytes, so the quotes around the
// result always mark where the file's text starts and ends: it's becomes 'it\x27s'. At most 40
// bytes are shown, and a 50-byte text ends with "'... (50 bytes)".
std::string quoted_from_file(const std::string& text) {
    constexpr size_t SHOWN = 40;   // enough to recognise, never a screenful
    std::string out = "'";
    for (size_t i = 0; i < text.size() && i < SHOWN; i++) {
        unsigned char c = (unsigned char)text[i];
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '\'') {
            out += (char)c;
        } else {
            char hex[8];
            // "\xNN" is four characters plus the terminator, so the 8-byte buffer always holds it.
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    out += text.size() > SHOWN ? "'... (" + std::to_string(text.size()) + " bytes)" : "'";
    return out;
}

// The size and line bounds are enforced by read_bounded_text; this only adds the kind and the path
// to its reason, as in "cannot read key script 'k.txt': <why>".
bool read_script_file(const std::string& path, const char* kind, std::string& text, std::string& error) {
    std::string why;
    if (read_bounded_text(path.c_str(), SCRIPT_MOST_BYTES, SCRIPT_LONGEST_LINE, text, why)) return true;
    error = std::string("cannot read ") + kind + " '" + path + "': " + why;
    return false;
}

// Words split at spaces and tabs; a '\r' ends a line written on Windows.
static void split_words(const std::string& text, std::vector<std::string>& words) {
    words.clear();
    size_t at = 0;
    // Each pass skips a run of separators and then takes a run of other bytes, so empty text, or
    // text of separators only, gives no words.
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) at++;
        size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r') end++;
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end;
    }
}

// Appends without clearing, so parse_keys_and_text can gather the names before and after a quoted
// text into one vector. It stops at the first unknown word, and the codes appended before it stay
// in `keys`.
static bool add_key_names(const std::string& text, std::vector<int>& keys, std::string& error) {
    std::vector<std::string> words;
    split_words(text, words);
    for (const std::string& word : words) {
        int code = key_code_by_name(word);
        if (code < 0) {
            error = "unknown key name " + quoted_from_file(word);
            return false;
        }
        keys.push_back(code);
    }
    return true;
}

// Where the quoted text that opens at `open` closes; npos when it never does.
static size_t closing_quote(const std::string& text, size_t open) {
    // A backslash skips the byte after it, so in "a\"b" the escaped quote does not close the text;
    // a backslash that is the last byte steps past the end and gives npos.
    for (size_t at = open + 1; at < text.size(); at++) {
        if (text[at] == '\\') at++;
        else if (text[at] == '"') return at;
    }
    return std::string::npos;
}

// Only the first double quote opens a text. Example: `Z "AB" X` gives the keys 0x2C and 0x2D and
// the typed text "AB".
bool parse_keys_and_text(const std::string& text, std::vector<int>& keys, std::string& typed, std::string& error) {
    keys.clear();
    typed.clear();
    size_t open = text.find('"');
    if (open == std::string::npos) return add_key_names(text, keys, error);
    size_t close = closing_quote(text, open);
    if (close == std::string::npos) {
        error = "text " + quoted_from_file(text.substr(open)) + " has no closing quote";
        return false;
    }
    for (size_t at = open + 1; at < close; at++) {
        char c = text[at];
        if (c == '\\') c = text[++at];
        // what a keyboard types: no control characters
        if ((unsigned char)c < 0x20 || c == 0x7F) {
            error = "text " + quoted_from_file(text.substr(open, close + 1 - open)) + " holds a control character";
            return false;
        }
        typed += c;
    }
    std::string after = text.substr(close + 1);
    // A second quoted text anywhere after the first is refused rather than being read as a key
    // name.
    if (after.find('"') != std::string::npos) {
        error = "only one text in quotes may be typed on a frame";
        return false;
    }
    // The names before the quote are added first, then those after it; the && stops at the first
    // bad name.
    return add_key_names(text.substr(0, open), keys, error) && add_key_names(after, keys, error);
}

// A word with quotes in it is simply an unknown key name here.
bool parse_key_names(const std::string& text, std::vector<int>& keys, std::string& error) {
    keys.clear();
    return add_key_names(text, keys, error);
}

// The line up to its comment: a '#' inside quoted text is part of the text.
static std::string without_comment(const std::string& line) {
    // Each quoted text is jumped over whole, so `400 "A#B" # note` keeps `400 "A#B" `. An unclosed
    // quote returns the whole line, so parse_keys_and_text reports the missing quote instead of
    // the line being cut short.
    for (size_t at = 0; at < line.size(); at++) {
        if (line[at] == '#') return line.substr(0, at);
        if (line[at] == '"') {
            size_t close = closing_quote(line, at);
            if (close == std::string::npos) return line;
            at = close;
        }
    }
    return line;
}

// A whole positive number and nothing else.
static bool parse_frame(const std::string& text, int& frame) {
    // At most nine digits keeps atoi within int (999999999 fits). Signs, spaces and "0" are
    // refused; the upper bound is the caller's check.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    frame = atoi(text.c_str());
    return frame >= 1;
}

// Splits off the first word as the frames and passes the rest to parse_keys_and_text. The checks
// run in order: the frame syntax, then a backwards range, then the SCRIPT_LAST_FRAME bound, then
// the keys and text. Example: "10-12 Z" gives first 10, last 12 and the Z bit set.
bool parse_key_script_line(const std::string& whole, int number, bool& has_keys, KeyScriptLine& entry,
                           std::string& error) {
    has_keys = false;
    std::string line = without_comment(whole);
    size_t first = line.find_first_not_of(" \t\r");
    // `entry` is left untouched for a blank or comment line.
    if (first == std::string::npos) return true;   // blank or comment only
    size_t gap = line.find_first_of(" \t\r", first);
    std::string frames = line.substr(first, gap == std::string::npos ? std::string::npos : gap - first);
    std::string where = "line " + std::to_string(number) + ": ";
    // Value-initialising zeroes every word of keys.bits, so only the bits set below are down.
    entry = KeyScriptLine{};
    size_t dash = frames.find('-');
    // Without a dash, the comma expression copies first into last only once first has parsed. "5-"
    // fails on the empty second part, and "1-2-3" fails because "2-3" holds a dash.
    bool ok = dash == std::string::npos
                  ? parse_frame(frames, entry.first) && (entry.last = entry.first, true)
                  : parse_frame(frames.substr(0, dash), entry.first) && parse_frame(frames.substr(dash + 1), entry.last);
    if (!ok) {
        error = where + "bad frame " + quoted_from_file(frames);
        return false;
    }
    if (entry.last < entry.first) {
        error = where + "frame range runs backwards " + quoted_from_file(frames);
        return false;
    }
    if (entry.last > SCRIPT_LAST_FRAME) {
        error = where + "frame " + std::to_string(entry.last) + " lies past " + std::to_string(SCRIPT_LAST_FRAME) +
                ", the last a script may name (a day at 60 frames a second)";
        return false;
    }
    std::string reason;
    std::vector<int> codes;
    // The rest keeps its leading blanks, which split_words skips; a line holding only a frame has
    // no keys, yet it is still kept.
    if (!parse_keys_and_text(gap == std::string::npos ? "" : line.substr(gap), codes, entry.text, reason)) {
        error = where + reason;
        return false;
    }
    if (!entry.text.empty() && entry.last != entry.first) {
        error = where + "text is typed on one frame, not on a range";
        return false;
    }
    // Word code>>6, bit code&63: UP, 0xC8 = 200, sets word 3, bit 8. A key named twice on a line
    // sets the same bit once.
    for (int code : codes) entry.keys.bits[(code >> 6) & 3] |= (uint64_t)1 << (code & 63);
    has_keys = true;
    return true;
}

// Every line is numbered, blank ones too, so a message names the file's own line. The reserve is
// an upper bound on the number of lines, and a text that ends in '\n' yields no extra empty line.
bool parse_key_script(const std::string& text, std::vector<KeyScriptLine>& lines, std::string& error) {
    lines.clear();
    lines.reserve((size_t)std::count(text.begin(), text.end(), '\n') + 1);
    size_t at = 0;
    for (int number = 1; at < text.size(); number++) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        KeyScriptLine entry;
        bool has_keys;
        // The error already starts with "line N: " and goes out as it is; parsing stops at the
        // first bad line.
        if (!parse_key_script_line(text.substr(at, end - at), number, has_keys, entry, error)) return false;
        if (has_keys) lines.push_back(std::move(entry));
        at = end + 1;
    }
    return true;
}

// Each line gives a down change at `first` and an up change at last+1: "10-12 Z" goes down at 10
// and up at 13, so Z is held on 10, 11 and 12. The texts move out into (frame, text) pairs, and
// the stable sort keeps script order within a frame, which text_for_indexed_frame joins in that
// order.
void index_key_script(std::vector<KeyScriptLine> lines, KeyScriptIndex& index) {
    // This also resets next, held and frame, so the index is walked from its start.
    index = KeyScriptIndex{};
    index.lines = std::move(lines);
    const std::vector<KeyScriptLine>& taken = index.lines;
    index.changes.reserve(taken.size() * 2);
    for (int i = 0; i < (int)taken.size(); i++) {
        index.changes.push_back({taken[i].first, true, i});
        // last is at most SCRIPT_LAST_FRAME, so last+1 cannot overflow.
        index.changes.push_back({taken[i].last + 1, false, i});
    }
    // Changes point at lines by index, so index.lines keeps its order; only the texts are moved
    // out of it.
    for (KeyScriptLine& line : index.lines)
        if (!line.text.empty()) index.texts.emplace_back(line.first, std::move(line.text));
    std::stable_sort(index.texts.begin(), index.texts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // the order within a frame does not matter: every change up to a frame is
    // applied before its keys are read (and an unstable sort needs no buffer)
    std::sort(index.changes.begin(), index.changes.end(),
              [](const KeyChange& a, const KeyChange& b) { return a.frame < b.frame; });
}

// held counts, for each key, the lines holding it down now. With "1-10 Z" and "5-6 Z" the count
// for Z drops from 2 to 1 at frame 7, so Z stays down. Skipped frames are caught up, and asking
// for the same frame again applies nothing new. `state` needs 256 bytes.
void keys_for_indexed_frame(KeyScriptIndex& index, int frame, unsigned char* state) {
    if (frame < index.frame) {
        index.next = 0;
        memset(index.held, 0, sizeof index.held);
    }
    index.frame = frame;
    // The changes are sorted by frame, so the walk stops at the first change past `frame`; a line
    // whose down and up both lie at or before it adds nothing in total.
    for (; index.next < index.changes.size() && index.changes[index.next].frame <= frame; index.next++) {
        const KeyChange& change = index.changes[index.next];
        const KeySet& keys = index.lines[change.line].keys;
        for (int word = 0; word < 4; word++)
            for (uint64_t left = keys.bits[word]; left; left &= left - 1)
                index.held[word * 64 + __builtin_ctzll(left)] += change.down ? 1 : -1;
    }
    for (int k = 0; k < 256; k++) state[k] = index.held[k] > 0;
}

// Keeps no state, so frames may be asked for in any order; lower_bound finds the first pair for
// `frame`, and the loop joins all pairs for that frame, or gives "" when there are none.
std::string text_for_indexed_frame(const KeyScriptIndex& index, int frame) {
    auto at = std::lower_bound(index.texts.begin(), index.texts.end(), frame,
                               [](const std::pair<int, std::string>& t, int f) { return t.first < f; });
    std::string text;
    for (; at != index.texts.end() && at->first == frame; ++at) text += at->second;
    return text;
}

// Codes that are not in the table come out as 0xNN from their low byte, a form key_code_by_name
// reads back: 0x10 gives "0x10", which reads back as 16.
std::string key_name_by_code(int code) {
    for (const KeyName& k : KEY_NAMES)
        if (k.code == code) return k.name;
    char hex[8];
    snprintf(hex, sizeof hex, "0x%02X", code & 0xff);
    return hex;
}
