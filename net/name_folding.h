// SPDX-License-Identifier: GPL-3.0-or-later
// Names as the glyph sheet can show them: UTF-8 folded to printable ASCII.
#pragma once
#include <string>

// Letters with marks lose them, ligatures and sharp s are spelt out, any
// other character that is not printable ASCII (or a broken byte) becomes '?'.
std::string fold_to_ascii(const std::string& text);
