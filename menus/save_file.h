// save.dat: story progress and the fifteen-row score table.
#pragma once

extern int run_score;    // the story run under way
extern int best_score;   // save_data[1] when the run started

void load_save();        // missing file: all zero
void store_save();       // replaces save.dat whole (temporary file, then rename)
void reset_save();       // all sixteen entries 0, then store
void run_start();        // run_score 0, best_score = save_data[1]
// After every match: the score rule, the progress rule (story win), then store.
void match_end_update(int winner);
