// SPDX-License-Identifier: GPL-3.0-or-later
// The generator's two halves, called by main in this order.
#pragma once
#include <string>

// Pictures and text sheets into out_dir/img; false on failure (with a message on stderr).
bool generate_pictures(const std::string& text_dir, const std::string& out_dir);
// Effects into out_dir/se, music into out_dir/bgm.
bool generate_sounds(const std::string& out_dir);
// The desktop icon in every size, as out_dir/hicolor/NxN/apps/velmora.png.
bool generate_desktop_icons(const std::string& out_dir);
