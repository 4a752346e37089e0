// SPDX-License-Identifier: GPL-3.0-or-later
// The window icon at the sizes desktops look for, drawn from the same vector
// art as data/img/icon.png, so no size is a blurred copy of another.
#include "tools/datagen/datagen.h"
#include "tools/datagen/pictures/picture_set.h"
#include "tools/datagen/pictures/png_write.h"
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

constexpr int ICON_ART_SIZE = 64;   // the size draw_icon is drawn at in the data set
constexpr int DESKTOP_ICON_SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};

static bool make_folder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
    fprintf(stderr, "velmora-datagen: cannot create %s\n", path.c_str());
    return false;
}

bool generate_desktop_icons(const std::string& out_dir) {
    Words none;
    if (!make_folder(out_dir) || !make_folder(out_dir + "/hicolor")) return false;
    for (int size : DESKTOP_ICON_SIZES) {
        std::string folder = out_dir + "/hicolor/" + std::to_string(size) + "x" + std::to_string(size);
        if (!make_folder(folder) || !make_folder(folder + "/apps")) return false;
        Canvas c = new_canvas(size, size);
        cairo_scale(c.cr, (double)size / ICON_ART_SIZE, (double)size / ICON_ART_SIZE);
        draw_icon(c, none);
        bool saved = write_png_file(folder + "/apps/velmora.png", canvas_rgba(c), size, size, PngColour::RGBA);
        free_canvas(c);
        if (!saved) {
            fprintf(stderr, "velmora-datagen: cannot write %s/apps/velmora.png\n", folder.c_str());
            return false;
        }
    }
    return true;
}
