// SPDX-License-Identifier: GPL-3.0-or-later
// The seven characters: Ilse the lamplighter (0, the player's) and the six
// keepers of the story's chapters. Each is drawn once as a standing figure
// facing right; the portrait is a close crop of the same figure on a card,
// and the turning backdrop a rose window in the character's colours.
#include "tools/datagen/pictures/picture_set.h"
#include "tools/datagen/pictures/scene_kit.h"
#include <cmath>
#include <unordered_map>
#include <vector>

enum class Hair { Bob, CatTufts, LongLeafy, Bald, LongStraight, Slick, Flowing };
enum class Eyes { Open, Sleepy, Closed, Cat, Old };
enum class Prop { Lantern, Tail, FlowerStaff, WalkingStick, StarStaff, HandMirror, None };
enum class Headwear { None, CatEars, FlowerCrown, StrawHat, PointedHat, TopHat, EclipseHalo };

struct Look {
    int colour;   // side colour of the character's clothes and emblem
    Rgb skin, hair, eyes;
    Hair hair_style;
    Eyes eye_style;
    Prop prop;
    Headwear headwear;
    bool beard, moustache, monocle;
};

static const Look LOOKS[7] = {
    // Ilse: copper bob, rose cloak, her lantern
    {1, hex(0xf6d2b8), hex(0xc0562a), hex(0x9a5a20), Hair::Bob, Eyes::Open, Prop::Lantern, Headwear::None, false, false, false},
    // Mirka: ginger tufts, cat's ears and tail, amber jacket, slit eyes
    {2, hex(0xf0c8a0), hex(0xe08a30), hex(0xd8a020), Hair::CatTufts, Eyes::Cat, Prop::Tail, Headwear::CatEars, false, false, false},
    // Fenna: long green hair with leaves, flower crown, sleepy eyes
    {4, hex(0xead6b4), hex(0x4a8a4a), hex(0x3a7a3a), Hair::LongLeafy, Eyes::Sleepy, Prop::FlowerStaff, Headwear::FlowerCrown, false, false, false},
    // Old Hollin: bald under a straw hat, white beard, river-blue robe
    {5, hex(0xe0b898), hex(0xeeeeee), hex(0x3a5a6a), Hair::Bald, Eyes::Old, Prop::WalkingStick, Headwear::StrawHat, true, false, false},
    // Astra Veyl: silver hair, pointed violet hat, a staff with a star
    {7, hex(0xf0dcd8), hex(0xd8d8f0), hex(0x7a4ab0), Hair::LongStraight, Eyes::Open, Prop::StarStaff, Headwear::PointedHat, false, false, false},
    // Quill: slick dark hair, top hat, moustache and monocle, a hand mirror
    {3, hex(0xc08860), hex(0x2a1e1a), hex(0x4a2a10), Hair::Slick, Eyes::Open, Prop::HandMirror, Headwear::TopHat, false, true, true},
    // Nyx: long night hair, pale, eyes closed, the eclipse behind her head
    {6, hex(0xdfe4f4), hex(0x1a1c40), hex(0x3a4ab0), Hair::Flowing, Eyes::Closed, Prop::None, Headwear::EclipseHalo, false, false, false},
};

// Figure space: 300 x 500, the head centred at (150, 112), feet at the bottom.
static constexpr double HX = 150, HY = 112, FACE_RX = 33, FACE_RY = 40;

static void fill_shaded(cairo_t* cr, Rgb base, double y0, double y1) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    Rgb hi = mix(base, ink::white, 0.18), lo = scale(base, 0.55);
    cairo_pattern_add_color_stop_rgb(g, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
}

static void outline(cairo_t* cr, Rgb base, double width = 2.0) {
    set_colour(cr, scale(base, 0.3));
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

static void back_layer(cairo_t* cr, const Look& look) {
    if (look.headwear == Headwear::EclipseHalo) eclipsed_moon(cr, HX - 8, HY - 10, 62);
    if (look.prop == Prop::Tail) {
        cairo_move_to(cr, 110, 360);
        cairo_curve_to(cr, 30, 380, 20, 260, 60, 230);
        cairo_curve_to(cr, 80, 215, 70, 190, 50, 185);
        cairo_set_line_width(cr, 18);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        set_colour(cr, scale(look.hair, 0.35));
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 14);
        set_colour(cr, look.hair);
        cairo_stroke(cr);
        for (int k = 0; k < 4; k++) {   // stripes
            set_colour(cr, scale(look.hair, 0.6));
            cairo_arc(cr, 40 + k * 6, 330 - k * 40, 6, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
    double reach = 0;
    if (look.hair_style == Hair::LongLeafy) reach = 300;
    if (look.hair_style == Hair::LongStraight) reach = 280;
    if (look.hair_style == Hair::Flowing) reach = 430;
    if (look.hair_style == Hair::Bob) reach = 160;
    if (look.hair_style == Hair::CatTufts) reach = 165;
    if (reach > 0) {
        // the crown of the head, behind the face
        ellipse_path(cr, HX, HY - 8, 41, 47);
        fill_shaded(cr, look.hair, HY - 55, HY + 30);
        outline(cr, look.hair);
        double spread = look.hair_style == Hair::Flowing ? 95 : (reach > 200 ? 62 : 46);
        cairo_move_to(cr, HX - 40, HY - 20);
        cairo_curve_to(cr, HX - spread, HY + 40, HX - spread, reach - 60, HX - spread * 0.9, reach);
        cairo_line_to(cr, HX + spread * 0.9, reach);
        cairo_curve_to(cr, HX + spread, reach - 60, HX + spread, HY + 40, HX + 40, HY - 20);
        cairo_close_path(cr);
        fill_shaded(cr, look.hair, HY, reach);
        outline(cr, look.hair);
    }
}

static void body_layer(cairo_t* cr, const Look& look) {
    Rgb cloth = SIDE_COLOUR[look.colour];
    if (look.colour == 3) cloth = mix(cloth, hex(0x8a6a20), 0.35);   // gold reads as a waistcoat, not a lamp
    // gown from the shoulders to the hem
    cairo_move_to(cr, HX - 30, 168);
    cairo_curve_to(cr, HX - 70, 172, HX - 72, 200, HX - 78, 260);
    cairo_curve_to(cr, HX - 88, 380, HX - 100, 460, HX - 104, 498);
    cairo_line_to(cr, HX + 104, 498);
    cairo_curve_to(cr, HX + 100, 460, HX + 88, 380, HX + 78, 260);
    cairo_curve_to(cr, HX + 72, 200, HX + 70, 172, HX + 30, 168);
    cairo_close_path(cr);
    fill_shaded(cr, cloth, 160, 500);
    outline(cr, cloth, 2.5);
    // trim down the front and along the hem
    set_colour(cr, ink::gold, 0.85);
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, HX + 4, 200);
    cairo_curve_to(cr, HX + 8, 300, HX + 14, 420, HX + 18, 498);
    cairo_stroke(cr);
    cairo_move_to(cr, HX - 100, 486);
    cairo_line_to(cr, HX + 100, 486);
    cairo_stroke(cr);
    // a collar or cape over the shoulders
    cairo_move_to(cr, HX - 32, 164);
    cairo_curve_to(cr, HX - 80, 175, HX - 80, 215, HX - 60, 228);
    cairo_curve_to(cr, HX - 20, 215, HX + 20, 215, HX + 60, 228);
    cairo_curve_to(cr, HX + 80, 215, HX + 80, 175, HX + 32, 164);
    cairo_close_path(cr);
    fill_shaded(cr, scale(cloth, 0.75), 160, 230);
    outline(cr, cloth, 2);
    // sleeves and hands
    for (double side : {-1.0, 1.0}) {
        cairo_move_to(cr, HX + side * 58, 190);
        cairo_curve_to(cr, HX + side * 84, 230, HX + side * 92, 300, HX + side * 86, 336);
        cairo_line_to(cr, HX + side * 62, 336);
        cairo_curve_to(cr, HX + side * 64, 290, HX + side * 56, 240, HX + side * 44, 214);
        cairo_close_path(cr);
        fill_shaded(cr, scale(cloth, 0.85), 190, 340);
        outline(cr, cloth, 2);
        cairo_arc(cr, HX + side * 74, 344, 10, 0, 2 * M_PI);
        set_colour(cr, look.skin);
        cairo_fill_preserve(cr);
        outline(cr, look.skin, 1.5);
    }
    // the emblem: a brooch in the shape of the character's side mark
    glow(cr, HX, 232, 18, SIDE_COLOUR[look.colour], 0.6);
    mark_path(cr, SIDE_MARK[look.colour], HX, 232, 10);
    set_colour(cr, mix(SIDE_COLOUR[look.colour], ink::white, 0.45));
    cairo_fill_preserve(cr);
    set_colour(cr, ink::gold);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

static void prop_layer(cairo_t* cr, const Look& look) {
    double px = HX + 74, py = 344;   // the front hand
    switch (look.prop) {
    case Prop::Lantern: lantern(cr, px + 6, py + 44, 34, 1.0); break;
    case Prop::FlowerStaff:
    case Prop::WalkingStick:
    case Prop::StarStaff: {
        Rgb wood = look.prop == Prop::StarStaff ? hex(0xc8b0e8) : hex(0x6a4a2a);
        cairo_move_to(cr, px + 4, 150);
        cairo_line_to(cr, px + 10, 496);
        cairo_set_line_width(cr, 7);
        set_colour(cr, scale(wood, 0.5));
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 4.5);
        set_colour(cr, wood);
        cairo_stroke(cr);
        if (look.prop == Prop::FlowerStaff) {
            for (int k = 0; k < 5; k++) {
                double a = k * 2 * M_PI / 5;
                set_colour(cr, hex(0xf8c8e0));
                cairo_arc(cr, px + 4 + 9 * cos(a), 144 + 9 * sin(a), 7, 0, 2 * M_PI);
                cairo_fill(cr);
            }
            set_colour(cr, ink::pale_gold);
            cairo_arc(cr, px + 4, 144, 5, 0, 2 * M_PI);
            cairo_fill(cr);
        } else if (look.prop == Prop::StarStaff) {
            glow(cr, px + 4, 140, 34, SIDE_COLOUR[7], 0.8);
            star_path(cr, px + 4, 140, 20, 8, 5);
            set_colour(cr, ink::pale_gold);
            cairo_fill(cr);
        } else {
            cairo_arc(cr, px - 4, 152, 12, M_PI, 2 * M_PI);
            cairo_set_line_width(cr, 6);
            set_colour(cr, wood);
            cairo_stroke(cr);
        }
        break;
    }
    case Prop::HandMirror:
        cairo_move_to(cr, px, py);
        cairo_line_to(cr, px + 14, py - 40);
        cairo_set_line_width(cr, 6);
        set_colour(cr, ink::gold);
        cairo_stroke(cr);
        ellipse_path(cr, px + 20, py - 66, 22.5, 30);
        cairo_pattern_t* glass;
        glass = cairo_pattern_create_linear(px, py - 96, px + 40, py - 36);
        cairo_pattern_add_color_stop_rgb(glass, 0, 0.95, 0.95, 1);
        cairo_pattern_add_color_stop_rgb(glass, 0.5, 0.6, 0.7, 0.95);
        cairo_pattern_add_color_stop_rgb(glass, 1, 0.9, 0.8, 1);
        cairo_set_source(cr, glass);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(glass);
        set_colour(cr, ink::gold);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        break;
    default: break;
    }
}

static void eye(cairo_t* cr, const Look& look, double ex, double ey) {
    // faces look to the right: irises sit toward that side
    switch (look.eye_style) {
    case Eyes::Closed:
        cairo_arc(cr, ex, ey - 2, 8, 0.15 * M_PI, 0.85 * M_PI);
        set_colour(cr, scale(look.hair, 0.6));
        cairo_set_line_width(cr, 2.2);
        cairo_stroke(cr);
        return;
    case Eyes::Old:
        cairo_move_to(cr, ex - 7, ey);
        cairo_curve_to(cr, ex - 3, ey - 4, ex + 3, ey - 4, ex + 7, ey);
        set_colour(cr, hex(0x3a2a20));
        cairo_set_line_width(cr, 2.2);
        cairo_stroke(cr);
        cairo_arc(cr, ex + 1.5, ey + 1, 2.2, 0, 2 * M_PI);
        cairo_fill(cr);
        return;
    default: break;
    }
    ellipse_path(cr, ex, ey, 8, 6);
    set_colour(cr, ink::white);
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    cairo_arc(cr, ex + 2.5, ey, 5.2, 0, 2 * M_PI);
    set_colour(cr, look.eyes);
    cairo_fill(cr);
    if (look.eye_style == Eyes::Cat) {
        ellipse_path(cr, ex + 2.5, ey, 1.6, 4.5);
    } else {
        cairo_arc(cr, ex + 2.5, ey, 2.6, 0, 2 * M_PI);
    }
    set_colour(cr, hex(0x120a10));
    cairo_fill(cr);
    set_colour(cr, ink::white);
    cairo_arc(cr, ex + 1, ey - 1.8, 1.5, 0, 2 * M_PI);
    cairo_fill(cr);
    if (look.eye_style == Eyes::Sleepy) {   // heavy upper lids
        cairo_rectangle(cr, ex - 10, ey - 10, 20, 9);
        set_colour(cr, scale(look.skin, 0.92));
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // the upper lash line
    cairo_arc(cr, ex, ey + (look.eye_style == Eyes::Sleepy ? 4 : 2), 8.5, 1.15 * M_PI, 1.85 * M_PI);
    set_colour(cr, hex(0x24161a));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

static void head_layer(cairo_t* cr, const Look& look) {
    // neck and face
    cairo_rectangle(cr, HX - 11, HY + 28, 22, 34);
    set_colour(cr, scale(look.skin, 0.88));
    cairo_fill(cr);
    ellipse_path(cr, HX, HY, FACE_RX, FACE_RY);
    cairo_pattern_t* skin = cairo_pattern_create_radial(HX + 10, HY - 10, 5, HX, HY, 46);
    Rgb hi = mix(look.skin, ink::white, 0.25), lo = scale(look.skin, 0.85);
    cairo_pattern_add_color_stop_rgb(skin, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(skin, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, skin);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(skin);
    outline(cr, look.skin, 1.8);
    // features, turned a little to the right
    double fx = HX + 5;
    eye(cr, look, fx - 13, HY + 2);
    eye(cr, look, fx + 15, HY + 2);
    Rgb brow = look.hair_style == Hair::Bald ? look.hair : scale(look.hair, 0.7);
    set_colour(cr, brow);
    cairo_set_line_width(cr, look.hair_style == Hair::Bald ? 4.5 : 2.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (double bx : {fx - 13, fx + 15}) {
        cairo_move_to(cr, bx - 8, HY - 12);
        cairo_curve_to(cr, bx - 3, HY - 16, bx + 3, HY - 16, bx + 8, HY - 12);
    }
    cairo_stroke(cr);
    cairo_move_to(cr, fx + 3, HY + 8);   // nose
    cairo_line_to(cr, fx + 6, HY + 16);
    cairo_line_to(cr, fx + 2, HY + 17);
    set_colour(cr, scale(look.skin, 0.6));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_move_to(cr, fx - 5, HY + 26);   // a small smile
    cairo_curve_to(cr, fx, HY + 30, fx + 6, HY + 30, fx + 10, HY + 25);
    set_colour(cr, hex(0x8a3a3a));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    for (double cx : {fx - 18, fx + 20}) glow(cr, cx, HY + 16, 9, ink::rose, 0.35);
    if (look.moustache) {
        cairo_move_to(cr, fx + 3, HY + 20);
        cairo_curve_to(cr, fx - 6, HY + 18, fx - 14, HY + 24, fx - 18, HY + 18);
        cairo_curve_to(cr, fx - 12, HY + 28, fx - 2, HY + 26, fx + 3, HY + 23);
        cairo_curve_to(cr, fx + 8, HY + 26, fx + 18, HY + 28, fx + 24, HY + 18);
        cairo_curve_to(cr, fx + 20, HY + 24, fx + 12, HY + 18, fx + 3, HY + 20);
        set_colour(cr, look.hair);
        cairo_fill(cr);
    }
    if (look.monocle) {
        set_colour(cr, ink::gold);
        cairo_set_line_width(cr, 2);
        cairo_arc(cr, fx + 15, HY + 2, 11, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_move_to(cr, fx + 24, HY + 8);
        cairo_curve_to(cr, fx + 30, HY + 40, fx + 20, HY + 70, fx + 10, HY + 90);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    if (look.beard) {
        cairo_move_to(cr, HX - 30, HY + 10);
        cairo_curve_to(cr, HX - 34, HY + 70, HX - 10, HY + 130, HX + 6, HY + 150);
        cairo_curve_to(cr, HX + 16, HY + 120, HX + 38, HY + 70, HX + 32, HY + 10);
        cairo_curve_to(cr, HX + 20, HY + 34, HX - 14, HY + 34, HX - 30, HY + 10);
        cairo_close_path(cr);
        fill_shaded(cr, look.hair, HY, HY + 150);
        outline(cr, look.hair, 1.5);
        cairo_move_to(cr, fx - 8, HY + 26);
        cairo_curve_to(cr, fx, HY + 29, fx + 6, HY + 29, fx + 10, HY + 25);
        set_colour(cr, hex(0x8a5a4a));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
}

static void hair_front(cairo_t* cr, const Look& look) {
    Rgb h = look.hair;
    switch (look.hair_style) {
    case Hair::Bald: return;
    case Hair::Slick:
        cairo_move_to(cr, HX - 34, HY - 2);
        cairo_curve_to(cr, HX - 38, HY - 62, HX + 38, HY - 66, HX + 34, HY - 6);
        cairo_curve_to(cr, HX + 10, HY - 30, HX - 10, HY - 26, HX - 34, HY - 2);
        break;
    case Hair::CatTufts:
        cairo_move_to(cr, HX - 36, HY + 8);
        cairo_curve_to(cr, HX - 46, HY - 50, HX - 12, HY - 64, HX + 10, HY - 56);
        cairo_curve_to(cr, HX + 42, HY - 54, HX + 48, HY - 10, HX + 36, HY + 6);
        for (int k = 0; k < 6; k++) {   // a ragged fringe of tufts
            double x = HX + 32 - k * 13;
            cairo_line_to(cr, x - 4, HY - 22 + (k % 2) * 8);
            cairo_line_to(cr, x - 10, HY - 14);
        }
        break;
    default:
        cairo_move_to(cr, HX - 37, HY + 6);
        cairo_curve_to(cr, HX - 44, HY - 66, HX + 44, HY - 70, HX + 37, HY + 4);
        for (int k = 0; k < 5; k++) {   // a soft scalloped fringe
            double x0 = HX + 36 - k * 14.4, x1 = x0 - 14.4;
            cairo_curve_to(cr, x0 - 2, HY - 8, x1 + 4, HY - 12, x1, HY - 22 + (k == 4 ? 26 : 0));
        }
        break;
    }
    cairo_close_path(cr);
    fill_shaded(cr, h, HY - 50, HY + 10);
    outline(cr, h, 1.8);
    if (look.hair_style == Hair::LongLeafy) {
        for (int k = 0; k < 6; k++) {
            double y = 150 + k * 26, x = (k % 2) ? HX + 52 : HX - 52;
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_rotate(cr, k * 0.9);
            cairo_scale(cr, 1, 0.45);
            cairo_arc(cr, 0, 0, 9, 0, 2 * M_PI);
            cairo_restore(cr);
            set_colour(cr, hex(0x8ad06a));
            cairo_fill(cr);
        }
    }
}

static void headwear_layer(cairo_t* cr, const Look& look) {
    switch (look.headwear) {
    case Headwear::CatEars:
        for (double side : {-1.0, 1.0}) {
            cairo_move_to(cr, HX + side * 10, HY - 42);
            cairo_line_to(cr, HX + side * 30, HY - 84);
            cairo_line_to(cr, HX + side * 40, HY - 30);
            cairo_close_path(cr);
            set_colour(cr, look.hair);
            cairo_fill_preserve(cr);
            outline(cr, look.hair);
            cairo_move_to(cr, HX + side * 17, HY - 44);
            cairo_line_to(cr, HX + side * 29, HY - 72);
            cairo_line_to(cr, HX + side * 35, HY - 40);
            cairo_close_path(cr);
            set_colour(cr, hex(0xf4a8b8));
            cairo_fill(cr);
        }
        // a bell on the collar
        set_colour(cr, ink::gold);
        cairo_arc(cr, HX, HY + 60, 7, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    case Headwear::FlowerCrown:
        for (int k = 0; k < 7; k++) {
            double a = M_PI * (1.1 + k * 0.8 / 6);
            double x = HX + 36 * cos(a), y = HY - 18 + 36 * sin(a) * 0.8;
            Rgb petal = k % 2 ? hex(0xf8d0e8) : hex(0xfff0a0);
            for (int p = 0; p < 5; p++) {
                double pa = p * 2 * M_PI / 5;
                set_colour(cr, petal);
                cairo_arc(cr, x + 5 * cos(pa), y + 5 * sin(pa), 4, 0, 2 * M_PI);
                cairo_fill(cr);
            }
            set_colour(cr, hex(0xe8a040));
            cairo_arc(cr, x, y, 3, 0, 2 * M_PI);
            cairo_fill(cr);
        }
        break;
    case Headwear::StrawHat:
        ellipse_path(cr, HX, HY - 30, 70, 19.6);
        fill_shaded(cr, hex(0xd8b86a), HY - 50, HY - 10);
        outline(cr, hex(0xd8b86a));
        cairo_move_to(cr, HX - 30, HY - 34);
        cairo_curve_to(cr, HX - 26, HY - 66, HX + 26, HY - 66, HX + 30, HY - 34);
        cairo_close_path(cr);
        fill_shaded(cr, hex(0xe8c87a), HY - 66, HY - 30);
        outline(cr, hex(0xd8b86a));
        set_colour(cr, SIDE_COLOUR[5]);
        cairo_rectangle(cr, HX - 30, HY - 42, 60, 6);
        cairo_fill(cr);
        break;
    case Headwear::PointedHat:
        ellipse_path(cr, HX, HY - 34, 64, 16);
        fill_shaded(cr, SIDE_COLOUR[7], HY - 50, HY - 20);
        outline(cr, SIDE_COLOUR[7]);
        cairo_move_to(cr, HX - 36, HY - 38);
        cairo_curve_to(cr, HX - 20, HY - 80, HX + 10, HY - 120, HX + 40, HY - 142);
        cairo_curve_to(cr, HX + 20, HY - 100, HX + 30, HY - 70, HX + 36, HY - 38);
        cairo_close_path(cr);
        fill_shaded(cr, SIDE_COLOUR[7], HY - 142, HY - 36);
        outline(cr, SIDE_COLOUR[7]);
        for (int k = 0; k < 4; k++) {
            set_colour(cr, ink::pale_gold);
            star_path(cr, HX - 12 + k * 12, HY - 56 - k * 18, 4, 1.6, 5);
            cairo_fill(cr);
        }
        break;
    case Headwear::TopHat:
        ellipse_path(cr, HX, HY - 36, 50, 12.5);
        set_colour(cr, hex(0x1a1420));
        cairo_fill(cr);
        cairo_rectangle(cr, HX - 28, HY - 110, 56, 74);
        fill_shaded(cr, hex(0x2a2230), HY - 110, HY - 36);
        outline(cr, hex(0x2a2230));
        set_colour(cr, SIDE_COLOUR[3]);
        cairo_rectangle(cr, HX - 28, HY - 54, 56, 10);
        cairo_fill(cr);
        break;
    default: break;
    }
}

static void draw_figure(cairo_t* cr, const Look& look) {
    back_layer(cr, look);
    body_layer(cr, look);
    head_layer(cr, look);
    hair_front(cr, look);
    headwear_layer(cr, look);
    prop_layer(cr, look);
}

void draw_standing(Canvas& c, const Words&) {
    for (int i = 0; i < 7; i++) {
        cairo_save(c.cr);
        cairo_rectangle(c.cr, i * 300, 0, 300, 500);
        cairo_clip(c.cr);
        cairo_translate(c.cr, i * 300, 0);
        draw_figure(c.cr, LOOKS[i]);
        cairo_restore(c.cr);
    }
}

// Portraits are cards: the character's colour behind a close crop of the
// figure, under a dark band across the card's top (PORTRAIT_BAND).

void draw_portraits(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    for (int i = 0; i < 7; i++) {
        const Look& look = LOOKS[i];
        double x = i * 100;
        cairo_save(cr);
        rounded_rect(cr, x + 2, 2, 96, 146, 9);
        cairo_clip_preserve(cr);
        Rgb back = SIDE_COLOUR[look.colour];
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 150);
        Rgb top = mix(scale(back, 0.45), ink::deep, 0.4), bottom = scale(back, 0.2);
        cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
        cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        glow(cr, x + 50, 74, 56, mix(back, ink::white, 0.3), 0.35);
        cairo_save(cr);
        cairo_translate(cr, x + 50, PORTRAIT_BAND - 6);
        double k = look.headwear == Headwear::PointedHat || look.headwear == Headwear::TopHat ? 0.56 : 0.62;
        cairo_scale(cr, k, k);
        cairo_translate(cr, -HX - 4, look.headwear == Headwear::PointedHat ? 40 : 20);
        draw_figure(cr, look);
        cairo_restore(cr);
        // the band: the panel's own dark glass, so a label laid across the
        // card's top edge sits on one calm field; the card's gold edge
        // begins below it
        cairo_rectangle(cr, x, 0, 100, PORTRAIT_BAND);
        set_colour(cr, PANEL_GLASS);
        cairo_fill(cr);
        cairo_restore(cr);
        double edge_top = PORTRAIT_BAND + 0.5, edge_bottom = 147, r = 9;
        cairo_move_to(cr, x + 1, edge_top);
        cairo_line_to(cr, x + 99, edge_top);
        cairo_move_to(cr, x + 3, edge_top);
        cairo_line_to(cr, x + 3, edge_bottom - r);
        cairo_arc_negative(cr, x + 3 + r, edge_bottom - r, r, M_PI, M_PI / 2);
        cairo_line_to(cr, x + 97 - r, edge_bottom);
        cairo_arc_negative(cr, x + 97 - r, edge_bottom - r, r, M_PI / 2, 0);
        cairo_line_to(cr, x + 97, edge_top);
        set_colour(cr, ink::gold);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
}

// Moves every pixel to the nearest colour of the palette (by squared RGB
// distance), so that the sheet can be stored with a palette.
static void snap_to_palette(Canvas& c, const std::vector<Rgb>& palette) {
    std::vector<uint8_t> rgba = canvas_rgba(c);
    std::unordered_map<uint32_t, uint32_t> nearest;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        uint32_t key = uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2];
        auto found = nearest.find(key);
        if (found == nearest.end()) {
            double best = 1e9;
            uint32_t pick = 0;
            for (const Rgb& p : palette) {
                double dr = p.r * 255 - rgba[i], dg = p.g * 255 - rgba[i + 1], db = p.b * 255 - rgba[i + 2];
                double d = dr * dr + dg * dg + db * db;
                if (d < best) {
                    best = d;
                    pick = uint32_t(std::lround(p.r * 255)) << 16 | uint32_t(std::lround(p.g * 255)) << 8 |
                           uint32_t(std::lround(p.b * 255));
                }
            }
            found = nearest.emplace(key, pick).first;
        }
        rgba[i] = uint8_t(found->second >> 16), rgba[i + 1] = uint8_t(found->second >> 8);
        rgba[i + 2] = uint8_t(found->second), rgba[i + 3] = 255;
    }
    canvas_from_rgba(c, rgba);
}

// The backdrop turns behind the board while a skill is chosen: a rose window
// of the character's colours with the character's mark in the middle. Its
// panes are flat and its few colours fit one palette for the whole sheet: the
// largest picture of the game loads that much faster.
void draw_backdrops(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    fill_canvas(c, ink::black);
    std::vector<Rgb> palette;
    for (int i = 0; i < 7; i++) {
        const Look& look = LOOKS[i];
        Rgb base = SIDE_COLOUR[look.colour];
        const Rgb panes[] = {scale(base, 0.55), mix(base, ink::indigo, 0.5), scale(base, 0.8),
                             mix(base, ink::deep, 0.7), mix(base, ink::white, 0.15)};
        Rgb back = mix(base, ink::night, 0.85), emblem = mix(base, ink::white, 0.5);
        double cx = i * 566 + 283;
        cairo_save(cr);
        cairo_rectangle(cr, i * 566, 0, 566, 566);
        cairo_clip(cr);
        set_colour(cr, back);
        cairo_paint(cr);
        rosette(cr, cx, 283, 283, panes, 5, 8 + i % 3 * 2, 200 + i, 0.0);
        mark_path(cr, SIDE_MARK[look.colour], cx, 283, 40);
        set_colour(cr, emblem);
        cairo_fill_preserve(cr);
        set_colour(cr, ink::gold);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        cairo_restore(cr);
        // every colour drawn, and the steps of its smoothed edge against the lead
        for (Rgb colour : {panes[0], panes[1], panes[2], panes[3], panes[4], back, emblem})
            for (double t : {0.0, 0.25, 0.5, 0.75}) palette.push_back(mix(colour, LEAD, t));
        palette.push_back(mix(emblem, ink::gold, 0.5));
    }
    palette.push_back(LEAD);
    palette.push_back(ink::gold);
    snap_to_palette(c, palette);
}
