// placeholder
#include "match/view/effects.h"
EffectRecord effects[EFFECT_POOL_SIZE];
int spawn_effect(double, double, double, double, int, int, double, double, double, double) { return -1; }
void advance_effects() {}
void draw_top_effects() {}
void remove_piece() {}
void clear_effects() { for (auto& e : effects) e.kind = EFFECT_FREE; }
int live_effect_count() { int n = 0; for (auto& e : effects) n += e.kind != EFFECT_FREE; return n; }
