// SPDX-License-Identifier: GPL-3.0-or-later
// How each effect kind looks; the pool's passes call this with the record's
// alpha of this frame and its picture's size.
#pragma once
#include "match/view/effects.h"

void draw_effect(const EffectRecord& e, int a, int w, int h);
