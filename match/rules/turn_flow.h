// Phases 1 to 3 of a match: turn set-up, play, resolution and hand-over.
#pragma once

void turn_setup_phase();   // match_phase 1
void play_phase();         // match_phase 2
void resolution_phase();   // match_phase 3
