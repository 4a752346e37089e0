// SPDX-License-Identifier: GPL-3.0-or-later
// The state trace: one JSON object per frame, after the scene steps.
#pragma once
#include <cstdio>
#include <string>

// The JSON line of the current state, without the newline.
std::string trace_line();
