// SPDX-License-Identifier: GPL-3.0-or-later
// Which sounds were started this frame, by file stem, for the state trace.
#pragma once

int sounds_started_count();
const char* sounds_started_name(int i);
void sounds_started_clear();
