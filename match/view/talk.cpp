// The story talk is not written yet: both talks pass straight through.
#include "match/view/talk.h"
#include "match/rules/match_model.h"
void pre_match_talk_step() { talk_step = 100; }
void after_match_talk_step() { talk_step = 200; }
