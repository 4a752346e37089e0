// placeholder
#include "shell/scenes.h"
void free_battle_step() {}
