// SPDX-License-Identifier: GPL-3.0-or-later
// Where the game finds its data set and keeps config.dat and save.dat.
// Started from a folder that holds data.dat or data/, that folder serves for
// everything, as it always has. Otherwise an installed game takes its data
// and keeps the player's files where the system's rule says (on POSIX systems
// PREFIX/share/velmora, PREFIX found from the executable so a moved prefix
// still works, and $XDG_DATA_HOME/velmora).
#pragma once
#include "platform/file_system.h"
#include <string>

struct FolderFacts {
    const char* dir_option;        // --dir DIR, or nullptr
    std::string start_folder;      // where the program was started
    InstalledFolders installed;    // the system's rule for an installed game
    bool (*holds_data_set)(const std::string& folder);
};

struct FolderPlan {
    bool found_data = false;
    std::string data_folder;     // becomes the working folder
    std::string player_folder;   // config.dat and save.dat; "" = the data folder
    const char* player_folder_source = "";   // the variable that named it, for messages
    std::string looked_in;       // the folders searched, for the message when nothing was found
    std::string problem;         // why no player folder could be named ("" when fine)
};

// The pure rule: --dir wins for both; then the start folder when it holds a
// data set; then the installed data with the player's files where the system
// keeps them. Without a data set anywhere both stay the start folder.
FolderPlan plan_file_folders(const FolderFacts& facts);

// True when `folder` holds a regular data.dat or a data/ folder.
bool folder_holds_data_set(const std::string& folder);

// Applies the plan for this process: creates the player folder, enters the
// data folder and points config.dat and save.dat at the player folder.
// `need_data` refuses to start without a data set. False with a one-line
// message (without the program's name) when the game cannot start.
bool enter_file_folders(const char* dir_option, bool need_data, std::string& message);

// False with a one-line reason when `dir`, named by --dir, is no folder the
// game can enter and read.
bool check_dir_option(const std::string& dir, std::string& error);


// The value of `--dir DIR` on a command line, or nullptr.
const char* dir_option_of(int argc, char** argv);
