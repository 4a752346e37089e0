// placeholder
#include "shell/scenes.h"
void music_room_step() {}
