// SPDX-License-Identifier: GPL-3.0-or-later
// Lines of text drawn with pango into picture cells, from the fonts of the
// game's font packages only (a private font set, so results do not depend on
// what else the machine has installed).
#pragma once
#include "tools/datagen/pictures/draw_common.h"

enum class Align { Left, Centre, Right };
struct TextStyle {
    const char* family;     // "P052" (book serif) or "DejaVu Sans" (labels)
    double size;            // pixel size
    bool bold;
    bool condensed;
    Rgb fill;
    Rgb outline;
    double outline_width;   // 0 = none
    double glow;            // radius of a soft dark halo (0 = none)
    Rgb glow_colour;
    Align align;
    double margin;          // left/right margin inside the box
    bool markup;            // the text is Pango markup (<b>...</b>), not plain
};
// Loads the game's fonts into a private font set; false when a file is missing.
bool init_fonts();
// Draws one line of text inside the box; shrinks it to fit the box's width.
// Returns false when the line had to be squeezed (the caller may warn).
bool draw_text_line(Canvas& c, const std::string& text, const TextStyle& style, double x, double y, double w,
                    double h);
// Width in pixels of the line at the style's size.
double text_width(const std::string& text, const TextStyle& style);
// Draws the text scaled so that its ink is `ink_height` pixels tall, centred
// in the box (squeezed sideways when it would not fit): digits and symbols.
void draw_text_fitted(Canvas& c, const std::string& text, const TextStyle& style, double x, double y, double w,
                      double h, double ink_height);
