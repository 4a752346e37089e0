// The skills' scripts are not written yet: a skill turn runs until time-up.
#include "match/rules/skills.h"
void skill_start(int) {}
void skill_frame(int) {}
bool skill_needs_cell(int skill) { return skill == 0 || skill == 1 || skill == 4 || skill == 5; }
