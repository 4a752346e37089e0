// SPDX-License-Identifier: GPL-3.0-or-later
// save.dat: story progress and the fifteen-row score table.
#pragma once

#include "menus/menu_state.h"

inline constexpr int& run_score = menu_state.run_score;     // the story run under way
inline constexpr int& best_score = menu_state.best_score;   // save_data[1] when the run started

void load_save();        // missing file: all zero
void store_save();       // replaces save.dat whole (temporary file, then rename)
void reset_save();       // all sixteen entries 0, then store
void run_start();        // run_score 0, best_score = save_data[1]
// After every match: the score rule, the progress rule (story win), then store.
// In an online game the shared save data is the host's: each machine instead
// applies the match's score rule to its own save data, and stores that once
// the frame is certain.
void match_end_update(int winner);

// An online game plays on the host's save data: a machine keeps its own aside
// (as loaded, and as stored offline) and takes it back when it leaves.
void restore_own_save();
// No save.dat is written from now on (a watcher of an online game), until
// the machine plays on its own again.
void stop_storing_saves();
void resume_storing_saves();
