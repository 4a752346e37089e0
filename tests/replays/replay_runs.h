// SPDX-License-Identifier: GPL-3.0-or-later
// Folders and files for the record and replay tests.
#pragma once
#include "test_support.h"
#include <string>
#include <vector>

// little-endian 32-bit ints, as config.dat and save.dat hold them
std::string le_bytes(const std::vector<int>& values);
// A fresh scratch folder with the data set's `data` folder in it.
std::string replay_folder(const std::string& name);
// A fresh scratch folder named `name` holding a copy of `from` (links stay links).
std::string copy_folder(const std::string& from, const std::string& name);
// The names of the files in `dir`, sorted, without `data`.
std::vector<std::string> files_in(const std::string& dir);
std::string headless_path();
