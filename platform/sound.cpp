// placeholder until the mixer lands
#include "platform/platform.h"
#include "platform/mixer.h"
#include "platform/sound_log.h"
#include <cstring>
int load_sound(const char*, int, int) { return -1; }
void play_sound(int, int, int) {}
void stop_sound(int) {}
void set_sound_loop_position(int, int) {}
void set_sound_volume(int, int) {}
void mixer_render(int16_t* out, int frames) { memset(out, 0, sizeof(int16_t) * 2 * frames); }
int sounds_started_count() { return 0; }
const char* sounds_started_name(int) { return ""; }
void sounds_started_clear() {}
