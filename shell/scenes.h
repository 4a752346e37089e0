// One step per scene: update and draw one frame. A step leaves by assigning scene.
#pragma once

void loading_step();
void title_step();
void story_step();
void free_battle_step();
void records_step();
void music_room_step();
void options_step();
void high_scores_step();
void staff_roll_step();
void match_step();
void pause_step();
