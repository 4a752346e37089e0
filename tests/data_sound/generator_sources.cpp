// SPDX-License-Identifier: GPL-3.0-or-later
// The test programs do not link the data generator; the parts of its sound
// half that these tests call directly are compiled in here, once.
#include "tools/datagen/sound/synth.cpp"
#include "tools/datagen/sound/instruments.cpp"
#include "tools/datagen/sound/composer.cpp"
#include "tools/datagen/sound/song_render.cpp"
