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
};

// Reads a record's text; a last line without its newline is dropped (a record
// cut short). False with a reason when a complete line is bad.
bool parse_replay(const std::string& text, ReplayFile& replay, std::string& error);
// Reads the file named `path` and parses it; also the reason it cannot be read.
bool load_replay(const std::string& path, ReplayFile& replay, std::string& error);
// The warning a replay from another version earns; empty when none is due.
std::string replay_version_warning(const ReplayFile& replay);

// Starts playing `replay` back: the keys come from it alone (but for Alt+F4),
// the data files from its copies, nothing reaches the disk, and the run ends
// after its last frame. Call before the game starts.
void start_replay(const ReplayFile& replay);

// Starts recording into `path` (created or emptied) from the data files of the
// working folder; false with a reason when the file cannot be written.
bool start_recording(const std::string& path, std::string& error);
// Writes the closing line once the run has ended; false when any write of the record failed.
bool finish_recording();

// The absolute form of `path`, taken against the current folder (before --dir is entered).
std::string path_from_here(const std::string& path);
