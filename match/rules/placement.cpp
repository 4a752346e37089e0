// placeholder
#include "match/rules/placement.h"
void place_stone() {}
