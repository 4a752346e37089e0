// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/datagen/sound/effects.h"
#include <algorithm>
#include <cmath>

const EffectRecipe EFFECT_RECIPES[EFFECT_COUNT] = {
    {"black", make_black},     {"skill_border", make_skill_border},
    {"ground", make_ground},   {"zasiki", make_zasiki},
    {"magic", make_magic},     {"change", make_change},
    {"daidara", make_daidara}, {"enter", make_enter},
    {"elf", make_elf},         {"mandra", make_mandra},
    {"ready", make_ready},     {"nekopan", make_nekopan},
    {"select", make_select},   {"river", make_river},
    {"charge", make_charge},   {"set", make_set},
    {"skill", make_skill},     {"star", make_star},
    {"start", make_start},     {"talk", make_talk},
    {"time", make_time},       {"up", make_up},
    {"water", make_water},     {"damage", make_damage},
    {"die", make_die},         {"sleep", make_sleep},
    {"wind", make_wind},       {"refuse", make_refuse},
};

// Every effect plays at the same volume setting, so each is brought to the same
// loudness; a very peaky one stops at the peak ceiling instead. The ceiling
// leaves 4 dB of headroom: a turn plays several effects at once over the music.
constexpr double EFFECT_LOUDNESS_DB = -15.0;
constexpr float EFFECT_PEAK = 0.63f;  // -4 dB

Samples finish_effect(Samples raw) {
    fade_edges(raw, 0.001, 0.01);
    float peak = peak_of(raw);
    if (peak <= 0.0f) return raw;
    float gain = (float)std::pow(10.0, (EFFECT_LOUDNESS_DB - loudness_of(raw)) / 20.0);
    scale_samples(raw, std::min(gain, EFFECT_PEAK / peak));
    return raw;
}
