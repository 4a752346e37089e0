// SPDX-License-Identifier: GPL-3.0-or-later
// The sound half of the data set: the effects into se/, the music into bgm/.
#include "tools/datagen/datagen.h"
#include "tools/datagen/sound/effects.h"
#include "tools/datagen/sound/music.h"
#include "tools/datagen/sound/ogg_writer.h"
#include <cstdio>
#include <filesystem>
#include <system_error>

// Fixed encoder settings and serial numbers: the same samples give the same bytes.
constexpr float EFFECT_QUALITY = 0.6f;
constexpr float MUSIC_QUALITY = 0.2f;
constexpr uint32_t EFFECT_SERIAL_BASE = 0x56E00000u;
constexpr uint32_t MUSIC_SERIAL_BASE = 0x56B00000u;

static bool make_folder(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        fprintf(stderr, "velmora-datagen: cannot create %s: %s\n", path.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

static Song compose_music(int n) {
    switch (n) {
    case 0: return compose_title();
    case 1: return compose_stage_one();
    case 2: return compose_stage_two();
    case 3: return compose_final_battle();
    case 4: return compose_story();
    default: return compose_ending();
    }
}

bool generate_sounds(const std::string& out_dir) {
    init_sine_table();
    if (!make_folder(out_dir + "/se") || !make_folder(out_dir + "/bgm")) return false;
    for (int i = 0; i < EFFECT_COUNT; i++) {
        const EffectRecipe& recipe = EFFECT_RECIPES[i];
        Samples samples = finish_effect(recipe.make());
        std::string path = out_dir + "/se/" + recipe.name + ".ogg";
        if (!write_ogg(path, samples, nullptr, {EFFECT_QUALITY, EFFECT_SERIAL_BASE + (uint32_t)i}, recipe.name))
            return false;
    }
    for (int n = 0; n < MUSIC_COUNT; n++) {
        RenderedSong song = render_song(compose_music(n));
        std::string name = "bgm" + std::to_string(n);
        std::string path = out_dir + "/bgm/" + name + ".ogg";
        if (!write_ogg(path, song.left, &song.right, {MUSIC_QUALITY, MUSIC_SERIAL_BASE + (uint32_t)n}, name.c_str()))
            return false;
    }
    return true;
}
