// The story talk before and after a match, driven by talk_step.
#pragma once

void pre_match_talk_step();     // talk_step 0..99
void after_match_talk_step();   // talk_step 100..199
