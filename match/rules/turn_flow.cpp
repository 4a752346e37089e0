// placeholder
#include "match/rules/turn_flow.h"
void turn_setup_phase() {}
void play_phase() {}
void resolution_phase() {}
