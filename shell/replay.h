// Records of a run's keys and their replay. A record is a key script (the one
// velmora-headless --keys reads) headed by comment lines with the game's version
// and the data files as the run found them, and closed by "# end N", the run's
// last frame. Both programs share this.
#pragma once
#include <string>
#include <vector>
#include "tools/headless/key_script.h"

struct DataFileCopy {
    bool present = false;     // false: the file did not exist
    std::string bytes;
};

struct ReplayFile {
    std::string version;      // empty when the record names none
    DataFileCopy config, save;
    std::vector<KeyScriptLine> keys;
    int last_frame = 0;       // the closing line's frame, or the last complete key line's
    bool closed = false;      // it had its closing line
    int lines_after_end = 0;  // lines with something on them after the closing line, all left out
};

// Reads a record's text; a last line without its newline is dropped (a record
// cut short), and nothing after the closing line is part of the run. False
// with a reason when the text does not begin with the record's first line or
// a complete line before the closing line is bad.
bool parse_replay(const std::string& text, ReplayFile& replay, std::string& error);
// Reads the file named `path` (a regular file within the bounds of a key
// script) and parses it; also the reason it cannot be read.
bool load_replay(const std::string& path, ReplayFile& replay, std::string& error);
// The warning a replay from another version earns; empty when none is due.
std::string replay_version_warning(const ReplayFile& replay);
// The note a replay with lines after its closing line earns; empty when none is due.
std::string replay_end_warning(const ReplayFile& replay);
// Both warnings, a line each on standard error under `program`'s name.
void print_replay_warnings(const ReplayFile& replay, const char* program);

// Starts playing `replay` back: the keys come from it alone (but for Alt+F4),
// the data files from its copies, nothing reaches the disk, and the run ends
// after its last frame. Call before the game starts; the keys are taken over.
void start_replay(ReplayFile& replay);

// Starts recording into `path` from the data files of the working folder:
// the record is written beside it under a temporary name and takes the place
// of `path` once the game has started (a device such as /dev/null is written
// straight). False with a one-line reason when it cannot be written; later
// failures are told once on standard error under `program`'s name.
bool start_recording(const std::string& path, const char* program, std::string& error);
// Writes the closing line once the run has ended, or drops the record of a
// game that never started; false when any write of the record failed.
bool finish_recording();

// The absolute form of `path`, taken against the current folder (before --dir is entered).
std::string path_from_here(const std::string& path);
