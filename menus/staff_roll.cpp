// The staff roll is not written yet: its scene hands straight back to the Title.
#include "shell/scenes.h"
#include "shell/shell_state.h"
void staff_roll_step() {
    fade = 0;
    menu_index = 0;
    scene = SCENE_TITLE;
}
