// SPDX-License-Identifier: GPL-3.0-or-later
// The rules tests' match fixture (a model in a known state, boards drawn as
// text, the turn phases frame by frame), built into this program as well.
#include "match_rules/match_fixture.cpp"
