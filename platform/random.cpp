// placeholder until the generator lands
#include "platform/platform.h"
void seed_random(int) {}
int get_random(int) { return 0; }
