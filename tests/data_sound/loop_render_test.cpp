// SPDX-License-Identifier: GPL-3.0-or-later
// Rendering a composed song: the intro ends exactly at the loop position, and
// the loop body's end flows into its start, so a looping play never jumps.
#include "tools/datagen/sound/composer.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

double rms(const Samples& s, int64_t from, int64_t to) {
    double sum = 0.0;
    for (int64_t i = from; i < to; i++) sum += (double)s[(size_t)i] * s[(size_t)i];
    return std::sqrt(sum / (double)(to - from));
}

float largest_step(const Samples& s, int64_t from, int64_t to) {
    float largest = 0.0f;
    for (int64_t i = from + 1; i < to; i++) largest = std::max(largest, std::fabs(s[(size_t)i] - s[(size_t)i - 1]));
    return largest;
}

TEST(MusicLoopRender, IntroEndsAtTheLoopPositionAndTheBodyIsWholeBars) {
    struct Case {
        int loop_ms, beats_per_bar, intro_bars, body_bars;
    };
    const Case cases[] = {{2880, 4, 2, 4}, {4828, 3, 2, 3}, {7059, 4, 2, 2}, {16857, 4, 8, 2}};
    for (const Case& c : cases) {
        init_sine_table();
        Song song = song_start(c.loop_ms, c.beats_per_bar, c.intro_bars, c.body_bars, 57, MAJOR_SCALE);
        Part& bass = add_part(song, SOFT_BASS, 0.5f, 0.0f, 0.2f);
        play_bass(song, bass, 0, c.intro_bars + c.body_bars, "1", 1, 45);
        RenderedSong r = render_song(song);
        int64_t loop = (int64_t)c.loop_ms * SOUND_RATE / 1000;
        double beat = (double)loop / (c.intro_bars * c.beats_per_bar);
        EXPECT_EQ(r.loop_start, loop) << c.loop_ms;
        EXPECT_EQ((int64_t)r.left.size(), loop + std::llround(c.body_bars * c.beats_per_bar * beat)) << c.loop_ms;
        EXPECT_EQ(r.left.size(), r.right.size());
    }
}

// The last bar of the body holds one low note (dry, or almost all reverb) and
// nothing starts at the body's first beat: whatever is heard at the loop
// position is that note's tail, so it must be there, at the level it had.
TEST(MusicLoopRender, WhatRingsAtTheBodysEndCarriesOnAtItsStart) {
    struct Case {
        const Instrument* instrument;
        float reverb;
        const char* what;
    };
    const Case cases[] = {{&WARM_PAD, 0.0f, "a pad's release"}, {&HARP, 3.0f, "a reverb tail"}};
    for (const Case& c : cases) {
        init_sine_table();
        Song song = song_start(2000, 4, 1, 4, 45, MINOR_SCALE);
        Part& part = add_part(song, *c.instrument, 0.5f, 0.0f, c.reverb);
        part.notes.push_back(Note{1.0, 1.0, 45, 1.0f});                        // intro: over well before the body
        part.notes.push_back(Note{bar_beat(song, 4) + 1.0, 2.5, 45, 1.0f});   // the body's last bar, ringing past its end
        RenderedSong r = render_song(song);
        int64_t end = (int64_t)r.left.size(), window = SOUND_RATE / 50;
        double before = rms(r.left, end - window, end), after = rms(r.left, r.loop_start, r.loop_start + window);
        ASSERT_GT(before, 0.001) << c.what << " has died before the body's end: the case tests nothing";
        EXPECT_GT(after, before * 0.5) << c.what << " is cut at the loop seam";
        EXPECT_LT(after, before * 2.0) << c.what;
        // played across the seam, the step is like any step of the note itself
        Samples seam(r.left.end() - 64, r.left.end());
        seam.insert(seam.end(), r.left.begin() + r.loop_start, r.left.begin() + r.loop_start + 64);
        float inside = largest_step(r.left, r.loop_start, end);
        EXPECT_LE(largest_step(seam, 0, (int64_t)seam.size()), 1.5f * inside) << c.what;
    }
}

// A low note held through the whole intro would be cut off at the loop position
// if the intro simply stopped there; the first pass must be as smooth as the rest.
TEST(MusicLoopRender, FirstPassIntoTheLoopPositionIsSmooth) {
    init_sine_table();
    Song song = song_start(2000, 4, 1, 3, 45, MINOR_SCALE);
    Part& pad = add_part(song, WARM_PAD, 0.5f, 0.0f, 0.3f);
    pad.notes.push_back(Note{0.0, 4.0, 45, 1.0f});
    pad.notes.push_back(Note{4.0, 8.0, 52, 1.0f});
    RenderedSong r = render_song(song);
    float around = largest_step(r.left, r.loop_start - 480, r.loop_start + 480);
    float elsewhere = std::max(largest_step(r.left, 0, r.loop_start - 480),
                               largest_step(r.left, r.loop_start + 480, (int64_t)r.left.size()));
    EXPECT_LE(around, 1.5f * elsewhere);
}

}  // namespace
