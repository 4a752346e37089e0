// SPDX-License-Identifier: GPL-3.0-or-later
// Where an installed game lives on a POSIX system: PREFIX/bin/velmora reads
// its data set from PREFIX/share/velmora and keeps the player's files in
// $XDG_DATA_HOME/velmora, or ~/.local/share/velmora.
#pragma once
#include "platform/file_system.h"

// The rule itself, over the program's folder ("" when unknown) and the
// environment's values (nullptr when unset). An empty or relative
// XDG_DATA_HOME counts as unset, as the XDG rules ask.
InstalledFolders posix_installed_folders(const std::string& program_folder, const char* xdg_data_home,
                                         const char* home);
