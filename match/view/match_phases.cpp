// placeholder
#include "shell/scenes.h"
void match_step() {}
