// placeholder
#include "shell/scenes.h"
void pause_step() {}
