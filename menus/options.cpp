// placeholder
#include "shell/scenes.h"
void options_step() {}
