// Key scripts: "F KEY..." or "F1-F2 KEY...", '#' starts a comment.
#pragma once
#include <string>
#include <vector>

struct KeyScriptLine {
    int first, last;          // frames, inclusive
    std::vector<int> keys;    // DirectInput scan codes
};

// A key name (ESC Z X C UP DOWN LEFT RIGHT LCTRL RCTRL LSHIFT RSHIFT LALT RALT F4 or 0xNN); -1 if unknown.
int key_code_by_name(const std::string& name);
// Space-separated key names; false with a reason naming the bad word.
bool parse_key_names(const std::string& text, std::vector<int>& keys, std::string& error);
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
    size_t next = 0;                  // the first change not yet applied
    int held[256] = {};               // lines that hold each key down now
    int frame = 0;                    // the last frame asked for
};
void index_key_script(const std::vector<KeyScriptLine>& lines, KeyScriptIndex& index);
// Marks the keys down in `frame`; frames are asked for in rising order (an
// earlier frame starts the walk again from the first).
void keys_for_indexed_frame(KeyScriptIndex& index, int frame, unsigned char* state);
// The name a script writes for a scan code: its key name, else 0xNN.
std::string key_name_by_code(int code);
