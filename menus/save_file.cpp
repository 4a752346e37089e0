// placeholder
#include "menus/save_file.h"
#include "shell/shell_state.h"
#include <cstring>
int run_score, best_score;
void load_save() { memset(save_data, 0, sizeof(int) * 16); }
void store_save() {}
void reset_save() { memset(save_data, 0, sizeof(int) * 16); }
void run_start() { run_score = 0; best_score = save_data[1]; }
void match_end_update(int) {}
