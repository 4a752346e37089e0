// SPDX-License-Identifier: GPL-3.0-or-later
// Secrets come from files only root (or the coordinator's own user) can
// read, never from the command line, and never go to a log or a player.
#pragma once
#include <string>

// Reads the secret in `path`: a regular file of at most 4 KB, owned by root
// or by this process's user, that nobody else may read or write (group read
// is allowed for the root group only). Its last line break is dropped. False
// with `error` set, naming the file and why, never its contents.
bool read_secret_file(const std::string& path, std::string& secret, std::string& error);
