// placeholder
#include "shell/scenes.h"
void title_step() {}
