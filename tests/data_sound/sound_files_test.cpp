// SPDX-License-Identifier: GPL-3.0-or-later
// The generated sounds and music as the game will load them: every file
// decodes whole, effects are audible, even and unclipped, and each piece of
// music loops from its end to its loop position without a step.
#include "platform/limiter.h"
#include "shell/assets.h"
#include "test_support.h"
#include "tools/datagen/sound/synth.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <vorbis/vorbisfile.h>

namespace {

const char* const EFFECT_NAMES[] = {"black", "skill_border", "ground", "zasiki", "magic",   "change", "daidara",
                                    "enter", "elf",          "mandra", "ready",  "nekopan", "select", "river",
                                    "charge", "set",         "skill",  "star",   "start",   "talk",   "time",
                                    "up",    "water",        "damage", "die",    "sleep",   "wind",
                                    "refuse"};

struct Decoded {
    bool opened = false;
    bool read_error = false;
    int channels = 0;
    long rate = 0;
    int64_t declared = 0;  // ov_pcm_total: the length the stream says it has
    std::vector<std::vector<float>> channel;
    int64_t length() const { return channel.empty() ? 0 : (int64_t)channel[0].size(); }
};

Decoded decode(const std::string& path) {
    Decoded d;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0) return d;
    d.opened = true;
    vorbis_info* info = ov_info(&file, -1);
    d.channels = info->channels;
    d.rate = info->rate;
    d.declared = ov_pcm_total(&file, -1);
    d.channel.resize((size_t)d.channels);
    for (;;) {
        float** pcm;
        int section;
        long got = ov_read_float(&file, &pcm, 4096, &section);
        if (got == 0) break;
        if (got < 0) {
            d.read_error = true;
            break;
        }
        for (int c = 0; c < d.channels; c++) d.channel[(size_t)c].insert(d.channel[(size_t)c].end(), pcm[c], pcm[c] + got);
    }
    ov_clear(&file);
    return d;
}

std::string effect_path(const char* name) { return data_dir() + "/data/se/" + name + ".ogg"; }
std::string music_path(int n) { return data_dir() + "/data/bgm/bgm" + std::to_string(n) + ".ogg"; }

float peak_of(const Decoded& d) {
    float peak = 0.0f;
    for (const auto& c : d.channel)
        for (float x : c) peak = std::max(peak, std::fabs(x));
    return peak;
}

void expect_whole_stream(const Decoded& d, const std::string& what) {
    ASSERT_TRUE(d.opened) << what << " does not open as Ogg Vorbis";
    EXPECT_FALSE(d.read_error) << what;
    EXPECT_TRUE(d.channels == 1 || d.channels == 2) << what;
    EXPECT_TRUE(d.rate == 44100 || d.rate == 48000) << what;
    EXPECT_EQ(d.length(), d.declared) << what << ": decoded length differs from the stream's own";
}

TEST(SoundEffectFiles, EveryEffectDecodesWholeIsShortAudibleAndUnclipped) {
    for (const char* name : EFFECT_NAMES) {
        SCOPED_TRACE(name);
        Decoded d = decode(effect_path(name));
        expect_whole_stream(d, name);
        if (d.length() == 0) continue;
        double seconds = (double)d.length() / (double)d.rate;
        EXPECT_GE(seconds, 0.1);
        EXPECT_LE(seconds, 2.0);
        float peak = peak_of(d);
        EXPECT_GT(peak, 0.25f) << "too quiet to hear over the music";
        EXPECT_LT(peak, 0.99f) << "clips";
        // an end that jumps straight to a high level clicks (the encoder adds a
        // little noise around a sharp attack, hence not exactly zero)
        for (const auto& c : d.channel) {
            EXPECT_LT(std::fabs(c.front()), 0.05f);
            EXPECT_LT(std::fabs(c.back()), 0.05f);
        }
    }
}

// Measured as broadcast meters do (K-weighted, loudest 100 ms), on the decoded files.
TEST(SoundEffectFiles, AllPlayAtAboutTheSameLoudness) {
    std::vector<std::pair<double, const char*>> loudness;
    for (const char* name : EFFECT_NAMES) {
        Decoded d = decode(effect_path(name));
        ASSERT_GT(d.length(), 0) << name;
        loudness.push_back({loudness_of(d.channel[0]), name});
    }
    std::sort(loudness.begin(), loudness.end());
    double median = loudness[loudness.size() / 2].first;
    for (const auto& [level, name] : loudness) {
        EXPECT_LT(level, median + 6.0) << name << " is much louder than the others";
        EXPECT_GT(level, median - 6.0) << name << " is much quieter than the others";
    }
}

// The 99.9th percentile of sample-to-sample steps inside the loop body.
double typical_large_step(const std::vector<float>& s, int64_t from) {
    std::vector<float> steps;
    steps.reserve(s.size());
    for (size_t i = (size_t)from + 1; i < s.size(); i++) steps.push_back(std::fabs(s[i] - s[i - 1]));
    size_t at = steps.size() * 999 / 1000;
    std::nth_element(steps.begin(), steps.begin() + (long)at, steps.end());
    return steps[at];
}

TEST(MusicFiles, EveryPieceDecodesWholeAndLoopsWithoutAStep) {
    for (int n = 0; n < 6; n++) {
        SCOPED_TRACE("music " + std::to_string(n));
        Decoded d = decode(music_path(n));
        expect_whole_stream(d, "bgm" + std::to_string(n));
        if (d.length() == 0) continue;
        int64_t loop = (int64_t)std::llround(MUSIC_LOOP_MS[n] * (double)d.rate / 1000.0);
        ASSERT_GT(d.length(), loop) << "the piece ends before its loop position";
        // a story chapter lasts minutes: the loop must not come round too soon
        double body_seconds = (double)(d.length() - loop) / (double)d.rate;
        EXPECT_GE(body_seconds, 75.0);
        EXPECT_LE(body_seconds, 120.0);
        // music alone, even at full volume, never sets off the game's limiter
        EXPECT_LT(peak_of(d), LIMIT_THRESHOLD);

        for (int c = 0; c < d.channels; c++) {
            const std::vector<float>& s = d.channel[(size_t)c];
            double typical = typical_large_step(s, loop);
            // play across the seam as the game does: the last samples, then the loop position on
            std::vector<float> seam(s.end() - 64, s.end());
            seam.insert(seam.end(), s.begin() + loop, s.begin() + loop + 64);
            double largest = 0.0;
            for (size_t i = 1; i < seam.size(); i++) largest = std::max(largest, (double)std::fabs(seam[i] - seam[i - 1]));
            double joint = std::fabs(s[(size_t)loop] - s.back());
            printf("bgm%d channel %d: step at the seam %.5f, largest near it %.5f, body 99.9%% step %.5f\n", n, c,
                   joint, largest, typical);
            EXPECT_GT(typical, 0.0) << "the loop body is silent";
            EXPECT_LE(largest, 2.0 * typical) << "channel " << c << " steps at the loop seam";
        }
    }
}

// The piece is really music on both sides of the loop position, not silence
// padded to length.
TEST(MusicFiles, IntroAndLoopBodyBothSound) {
    for (int n = 0; n < 6; n++) {
        Decoded d = decode(music_path(n));
        ASSERT_GT(d.length(), 0) << "bgm" << n;
        int64_t loop = (int64_t)std::llround(MUSIC_LOOP_MS[n] * (double)d.rate / 1000.0);
        ASSERT_GT(d.length(), loop);
        auto rms = [&](int64_t from, int64_t to) {
            double sum = 0.0;
            for (int64_t i = from; i < to; i++) sum += (double)d.channel[0][(size_t)i] * d.channel[0][(size_t)i];
            return std::sqrt(sum / (double)(to - from));
        };
        EXPECT_GT(rms(0, loop), 0.02) << "bgm" << n << " intro";
        EXPECT_GT(rms(loop, d.length()), 0.05) << "bgm" << n << " loop body";
    }
}

// A long loop body is new music all through, not one stretch played twice:
// its two halves, laid over each other, do not line up.
TEST(MusicFiles, TheLoopBodyDoesNotRepeatItself) {
    for (int n = 0; n < 6; n++) {
        Decoded d = decode(music_path(n));
        ASSERT_GT(d.length(), 0) << "bgm" << n;
        int64_t loop = (int64_t)std::llround(MUSIC_LOOP_MS[n] * (double)d.rate / 1000.0);
        const std::vector<float>& s = d.channel[0];
        int64_t half = (d.length() - loop) / 2;
        double both = 0, first = 0, second = 0;
        for (int64_t i = loop; i < loop + half; i++) {
            double a = s[(size_t)i], b = s[(size_t)(i + half)];
            both += a * b, first += a * a, second += b * b;
        }
        double likeness = both / std::sqrt(first * second);
        EXPECT_LT(likeness, 0.5) << "bgm" << n << ": the second half of the loop body repeats the first";
    }
}

// Runs the generator again into a scratch folder and compares every sound
// file byte for byte with the build's data set.
TEST(SoundRegeneration, SecondGenerationGivesIdenticalBytes) {
    std::string out = scratch_dir("data_sound_regeneration");
    std::string command = std::string("'") + VELMORA_BINARY_DIR + "/tools/datagen/velmora-datagen' '" +
                          VELMORA_SOURCE_DIR + "/tools/datagen/text' '" + out + "' >/dev/null 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << command;
    std::vector<std::string> files;
    for (const char* name : EFFECT_NAMES) files.push_back(std::string("/se/") + name + ".ogg");
    for (int n = 0; n < 6; n++) files.push_back("/bgm/bgm" + std::to_string(n) + ".ogg");
    for (const std::string& file : files) {
        std::string first = read_file(data_dir() + "/data" + file), second = read_file(out + file);
        EXPECT_FALSE(first.empty()) << file;
        EXPECT_TRUE(first == second) << file << " differs between two generations";
    }
}

}  // namespace
