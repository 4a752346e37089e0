// SPDX-License-Identifier: GPL-3.0-or-later
// Key scripts: "F KEY..." or "F1-F2 KEY...", '#' starts a comment.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The keys of one line, a bit per DirectInput scan code: a script of millions
// of lines takes no allocation per line.
struct KeySet {
    uint64_t bits[4];
};
inline bool key_in_set(const KeySet& set, int code) { return (set.bits[(code >> 6) & 3] >> (code & 63)) & 1; }

struct KeyScriptLine {
    int first, last;          // frames, inclusive
    KeySet keys;
    std::string text;         // typed on frame `first` (a line of one frame), as a text field reads it
};

// What a script may hold: no frame past a day at 60 frames a second, no more
// bytes than a whole evening of play needs several times over, and no line
// longer than the longest a record writes with room to spare: the shared state
// a machine that joined an online game started from, in hex (about 170 KB).
constexpr int SCRIPT_LAST_FRAME = 5184000;
constexpr size_t SCRIPT_MOST_BYTES = 16u << 20;
constexpr size_t SCRIPT_LONGEST_LINE = 256u << 10;

// Reads a key script or a record (`kind` names it in the message: "key script",
// "replay") within the bounds above; false with a one-line reason.
bool read_script_file(const std::string& path, const char* kind, std::string& text, std::string& error);
// Text from a file, fit for a message: in quotes, control bytes and bytes
// above 0x7E written as \xNN, and cut after a few dozen characters.
std::string quoted_from_file(const std::string& text);

// A key name (ESC Z X C UP DOWN LEFT RIGHT LCTRL RCTRL LSHIFT RSHIFT LALT RALT F4
// TAB O ENTER BACKSPACE or 0xNN); -1 if unknown.
int key_code_by_name(const std::string& name);
// Space-separated key names; false with a reason naming the bad word.
bool parse_key_names(const std::string& text, std::vector<int>& keys, std::string& error);
// The same, with at most one text in double quotes among them ("K7QZ2M";
// \" and \\ stand for a quote and a backslash), typed on that frame.
bool parse_keys_and_text(const std::string& text, std::vector<int>& keys, std::string& typed, std::string& error);
// One line of a script, numbered `number` for the message: true with
// `has_keys` false for a blank or comment line.
bool parse_key_script_line(const std::string& line, int number, bool& has_keys, KeyScriptLine& entry,
                           std::string& error);
// A whole script; false with a reason naming the line.
bool parse_key_script(const std::string& text, std::vector<KeyScriptLine>& lines, std::string& error);

// A script made once into the frames where keys go down and up, so a run asks
// for its frames in rising order at the same cost per frame, however long the
// script is.
struct KeyChange {
    int frame;       // the keys go down at `frame`, or up when `down` is false
    bool down;
    int line;        // into the script's lines
};
struct KeyScriptIndex {
    std::vector<KeyScriptLine> lines;
    std::vector<KeyChange> changes;   // by frame
    std::vector<std::pair<int, std::string>> texts;   // (frame, text typed then), by frame
    size_t next = 0;                  // the first change not yet applied
    int held[256] = {};               // lines that hold each key down now
    int frame = 0;                    // the last frame asked for
};
// Takes the lines over (pass them with std::move when they are not needed after).
void index_key_script(std::vector<KeyScriptLine> lines, KeyScriptIndex& index);
// Marks the keys down in `frame`; frames are asked for in rising order (an
// earlier frame starts the walk again from the first).
void keys_for_indexed_frame(KeyScriptIndex& index, int frame, unsigned char* state);
// The text typed on `frame` ("" when none).
std::string text_for_indexed_frame(const KeyScriptIndex& index, int frame);
// The name a script writes for a scan code: its key name, else 0xNN.
std::string key_name_by_code(int code);
