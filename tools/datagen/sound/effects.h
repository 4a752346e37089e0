// SPDX-License-Identifier: GPL-3.0-or-later
// The 28 sound effects of the game, by file stem, and how each is made.
#pragma once
#include "tools/datagen/sound/synth.h"

struct EffectRecipe {
    const char* name;  // file stem under se/
    Samples (*make)();
};

constexpr int EFFECT_COUNT = 28;
// In the order the game loads them (refuse after Loading, with the assists).
extern const EffectRecipe EFFECT_RECIPES[EFFECT_COUNT];

// A made effect brought to the common loudness, peak-limited, with clean ends.
Samples finish_effect(Samples raw);

// Menus, clock and match flow.
Samples make_select();
Samples make_refuse();
Samples make_enter();
Samples make_talk();
Samples make_ready();
Samples make_time();
Samples make_start();
// Stones, gems and seats.
Samples make_set();
Samples make_change();
Samples make_magic();
Samples make_damage();
Samples make_die();
Samples make_black();
Samples make_skill();
// The skills' start sounds.
Samples make_nekopan();
Samples make_sleep();
Samples make_elf();
Samples make_mandra();
Samples make_zasiki();
Samples make_river();
Samples make_wind();
Samples make_charge();
Samples make_up();
Samples make_water();
Samples make_ground();
Samples make_daidara();
Samples make_star();
Samples make_skill_border();
