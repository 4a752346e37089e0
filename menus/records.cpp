// placeholder
#include "shell/scenes.h"
void records_step() {}
void high_scores_step() {}
