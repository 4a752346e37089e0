// SPDX-License-Identifier: GPL-3.0-or-later
// The master bus limiter: loud bursts stay inside full scale with one smooth
// gain, and everything below its threshold passes untouched.
#include "ogg_fixture.h"
#include "platform/limiter.h"
#include "platform/mixer.h"
#include "platform/platform.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

// The loudest the limiter lets out, written as a number of its own so that it
// does not move with the limiter's constant: 0.985 of full scale (-0.13 dBFS)
// with room for float rounding, well short of the 32767 a 16-bit sample clips at.
constexpr float LOUDEST = 0.9851f;
constexpr int LOUDEST_SAMPLE = 32280;   // LOUDEST * 32768

// Stereo frames of a tone: `amplitude` at `hz`, the right channel a little quieter.
std::vector<float> tone(int frames, double hz, double amplitude) {
    std::vector<float> s(2 * (size_t)frames);
    for (int i = 0; i < frames; i++) {
        s[2 * (size_t)i] = (float)(amplitude * std::sin(2 * PI * hz * i / MIXER_RATE));
        s[2 * (size_t)i + 1] = 0.8f * s[2 * (size_t)i];
    }
    return s;
}

void add(std::vector<float>& to, const std::vector<float>& more, size_t at_frame) {
    for (size_t i = 0; i < more.size() && 2 * at_frame + i < to.size(); i++) to[2 * at_frame + i] += more[i];
}

std::vector<float> limited(std::vector<float> s) {
    Limiter limiter = LIMITER_AT_REST;
    // in blocks of the mixer's size, so the state carries from block to block
    for (size_t at = 0; at < s.size() / 2; at += 512)
        limit_block(limiter, &s[2 * at], (int)std::min<size_t>(512, s.size() / 2 - at));
    return s;
}

TEST(Limiter, AQuietMixPassesBitForBit) {
    std::vector<float> music = tone(48000, 220, 0.6);
    add(music, tone(48000, 1500, 0.29), 0);   // peaks just under the threshold
    EXPECT_EQ(limited(music), music);
}

// Music at 0.5 with three plays of a loud effect starting on one frame, in
// phase: the sum reaches 3.2, over three times full scale.
TEST(Limiter, ABurstOfLoudVoicesStaysInsideFullScaleWithOneSmoothGain) {
    constexpr int BURST_AT = 12000, BURST = 9600, TOTAL = 4 * 48000;
    std::vector<float> in = tone(TOTAL, 110, 0.5);
    for (int voice = 0; voice < 3; voice++) add(in, tone(BURST, 880, 0.9), BURST_AT);
    std::vector<float> out = limited(in);

    float peak = 0;
    for (float x : out) peak = std::fmax(peak, std::fabs(x));
    EXPECT_LE(peak, LOUDEST);
    EXPECT_GT(peak, LIMIT_THRESHOLD) << "the burst should still come out loud";
    // the limiter scales, it does not clip: once the loudest moment of the
    // burst has come (the low tone's first cycle), the output is the input
    // times one gain that moves slowly (a clipper's ratio jumps within every
    // cycle), and both channels get the same gain
    constexpr int SETTLED = BURST_AT + MIXER_RATE / 100;
    double previous = -1;
    for (int i = SETTLED; i < TOTAL; i++) {
        float left = in[2 * (size_t)i], right = in[2 * (size_t)i + 1];
        if (std::fabs(left) < 0.2f) continue;
        double gain = out[2 * (size_t)i] / left;
        ASSERT_NEAR(out[2 * (size_t)i + 1] / right, gain, 1e-5) << "frame " << i;
        if (previous >= 0) {
            ASSERT_NEAR(gain, previous, 0.02) << "frame " << i;
        }
        previous = gain;
    }
    // two seconds after the burst the music is untouched again, sample for sample
    for (size_t i = 2 * (BURST_AT + BURST + 2 * 48000); i < out.size(); i++) ASSERT_EQ(out[i], in[i]) << i;
}

// The same through the mixer with loaded sounds, as a big turn plays them.
TEST(Limiter, TheMixersOutputNeverReachesFullScale) {
    std::string dir = scratch_dir("limiter_mixer");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_TRUE(write_ogg(dir + "/data/se/change.ogg", 48000, 1, 12000,
                          [](int i, int) { return (float)(0.85 * std::sin(2 * PI * 1320.0 * i / 48000)); }));
    ASSERT_TRUE(write_ogg(dir + "/data/bgm/bgm1.ogg", 48000, 2, 96000,
                          [](int i, int) { return (float)(0.6 * std::sin(2 * PI * 165.0 * i / 48000)); }));
    int change = load_sound("data\\se\\change.ogg", 3, -1), music = load_sound("data\\bgm\\bgm1.ogg", 3, -1);
    ASSERT_GE(change, 0);
    ASSERT_GE(music, 0);
    play_sound(music, 3, 1);
    std::vector<int16_t> out(2 * 48000);
    mixer_render(out.data(), 4800);
    for (int play = 0; play < 3; play++) play_sound(change, 1, 1);
    mixer_render(out.data() + 2 * 4800, 48000 - 4800);
    int largest = 0;
    for (int16_t s : out) largest = std::max(largest, std::abs((int)s));
    EXPECT_LE(largest, LOUDEST_SAMPLE);
    EXPECT_GT(largest, (int)(LIMIT_THRESHOLD * 32768)) << "the three plays should sound";
    stop_sound(music);
}

}  // namespace
