// SPDX-License-Identifier: GPL-3.0-or-later
// The six pieces of music, by number: what each plays and how it is built.
#pragma once
#include "tools/datagen/sound/composer.h"

constexpr int MUSIC_COUNT = 6;

Song compose_title();         // music 0: the title and menus; calm, inviting
Song compose_stage_one();     // music 1: first battles; light and bouncy
Song compose_stage_two();     // music 2: later battles; tenser
Song compose_final_battle();  // music 3: the last battles; dramatic
Song compose_story();         // music 4: story pages; gentle, telling a tale
Song compose_ending();        // music 5: ending and staff roll; warm, conclusive
