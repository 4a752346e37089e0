// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/datagen/pictures/text_render.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

// The font files come from tools/datagen/fonts.txt with their packages.
// Naming files rather than families keeps the pictures the same whatever
// else is installed.
#include "font_files.h"

static PangoFontMap* font_map = nullptr;

bool init_fonts() {
    if (font_map) return true;
    FcConfig* config = FcConfigCreate();
    for (const FontFile& font : FONT_FILES) {
        if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(font.file))) {
            fprintf(stderr, "velmora-datagen: font file %s is missing: install the Debian package %s\n", font.file,
                    font.package);
            return false;
        }
    }
    FcConfigSetCurrent(config);
    font_map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!font_map) {
        fprintf(stderr, "velmora-datagen: no FreeType font map\n");
        return false;
    }
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(font_map), 72.0);
    return true;
}

static PangoLayout* make_layout(cairo_t* cr, const std::string& text, const TextStyle& style) {
    PangoContext* context = pango_font_map_create_context(font_map);
    cairo_font_options_t* options = cairo_font_options_create();
    // grey anti-aliasing without hinting: smooth, and the same on every machine
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    if (cr) pango_cairo_update_context(cr, context);

    PangoLayout* layout = pango_layout_new(context);
    g_object_unref(context);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, style.family);
    pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_stretch(font, style.condensed ? PANGO_STRETCH_SEMI_CONDENSED : PANGO_STRETCH_NORMAL);
    pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    if (style.markup)
        pango_layout_set_markup(layout, text.c_str(), -1);
    else
        pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

double text_width(const std::string& text, const TextStyle& style) {
    PangoLayout* layout = make_layout(nullptr, text, style);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return logical.width / double(PANGO_SCALE);
}

bool draw_text_line(Canvas& c, const std::string& text, const TextStyle& style, double x, double y, double w,
                    double h) {
    if (text.empty()) return true;
    double room = w - 2 * style.margin - 2 * style.outline_width;
    double width = text_width(text, style);
    double squeeze = width > room ? room / width : 1.0;

    // The line is drawn on a canvas of its own, so that its halo can be blurred
    // without touching what lies around the box.
    int pad = int(std::ceil(style.glow * 2 + style.outline_width + 2));
    Canvas line = new_canvas(int(std::ceil(w)) + 2 * pad, int(std::ceil(h)) + 2 * pad);
    cairo_t* cr = line.cr;
    PangoLayout* layout = make_layout(cr, text, style);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    double text_w = logical.width / double(PANGO_SCALE) * squeeze;
    double text_h = logical.height / double(PANGO_SCALE);
    double left = style.margin + style.outline_width;
    if (style.align == Align::Centre) left = (w - text_w) / 2;
    if (style.align == Align::Right) left = w - style.margin - style.outline_width - text_w;
    double top = (h - text_h) / 2;

    cairo_save(cr);
    cairo_translate(cr, pad + left, pad + top);
    // laid out before the squeeze: a layout updated under a narrowing matrix
    // spaces its glyphs for the matrix and comes out as wide as before
    pango_cairo_update_layout(cr, layout);
    cairo_scale(cr, squeeze, 1.0);
    pango_cairo_layout_path(cr, layout);
    cairo_restore(cr);
    if (style.glow > 0) {
        set_colour(cr, style.glow_colour);
        cairo_set_line_width(cr, style.glow);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
        cairo_fill_preserve(cr);
        blur_canvas(line, int(style.glow));
    }
    if (style.outline_width > 0) {
        set_colour(cr, style.outline);
        cairo_set_line_width(cr, style.outline_width * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    set_colour(cr, style.fill);
    cairo_fill(cr);
    g_object_unref(layout);

    cairo_save(c.cr);
    cairo_rectangle(c.cr, x, y, w, h);
    cairo_clip(c.cr);
    paint_canvas(c, line, x - pad, y - pad);
    cairo_restore(c.cr);
    free_canvas(line);
    return squeeze >= 1.0;
}

void draw_text_fitted(Canvas& c, const std::string& text, const TextStyle& style, double x, double y, double w,
                      double h, double ink_height) {
    cairo_t* cr = c.cr;
    PangoLayout* layout = make_layout(cr, text, style);
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    double ink_x = ink.x / double(PANGO_SCALE), ink_y = ink.y / double(PANGO_SCALE);
    double ink_w = ink.width / double(PANGO_SCALE), ink_h = ink.height / double(PANGO_SCALE);
    double k = ink_height / ink_h;
    double room = w - 2 * style.margin - 2 * style.outline_width;
    double kx = std::min(k, room / ink_w);
    cairo_save(cr);
    cairo_translate(cr, x + (w - ink_w * kx) / 2, y + (h - ink_h * k) / 2);
    pango_cairo_update_layout(cr, layout);   // before the scale, as in draw_text_line
    cairo_scale(cr, kx, k);
    cairo_translate(cr, -ink_x, -ink_y);
    pango_cairo_layout_path(cr, layout);
    cairo_restore(cr);
    if (style.outline_width > 0) {
        set_colour(cr, style.outline);
        cairo_set_line_width(cr, style.outline_width * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    // letters shaded from the fill colour at the top to a warmer tone below
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y + (h - ink_height) / 2, 0, y + (h + ink_height) / 2);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(g, 0.45, style.fill.r, style.fill.g, style.fill.b);
    Rgb low = scale(style.fill, 0.78);
    cairo_pattern_add_color_stop_rgb(g, 1, low.r, low.g, low.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    g_object_unref(layout);
}
