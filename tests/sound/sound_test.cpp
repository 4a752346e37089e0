// SPDX-License-Identifier: GPL-3.0-or-later
// The sound operations and the mixer, on Ogg files made for each test.
#include "ogg_fixture.h"
#include "platform/late_sounds.h"
#include "platform/mixer.h"
#include "platform/platform.h"
#include "platform/sound_bank.h"
#include "platform/sound_log.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

std::vector<int16_t> render(int frames) {
    std::vector<int16_t> out(2 * (size_t)frames);
    mixer_render(out.data(), frames);
    return out;
}

void append(std::vector<int16_t>& all, const std::vector<int16_t>& more) { all.insert(all.end(), more.begin(), more.end()); }

double rms(const std::vector<int16_t>& samples, int channel) {
    double sum = 0;
    size_t n = samples.size() / 2;
    for (size_t i = 0; i < n; i++) sum += (double)samples[2 * i + channel] * samples[2 * i + channel];
    return std::sqrt(sum / (double)n);
}

bool silent(const std::vector<int16_t>& samples) {
    for (int16_t s : samples)
        if (s != 0) return false;
    return true;
}

// Rising zero crossings of one channel over output frames [from, to).
int rising_crossings(const std::vector<int16_t>& samples, int channel, int from, int to) {
    int count = 0;
    for (int i = from + 1; i < to; i++)
        if (samples[2 * (i - 1) + channel] < 0 && samples[2 * i + channel] >= 0) count++;
    return count;
}

// The last output frame louder than a whisper, or -1.
int last_audible_frame(const std::vector<int16_t>& samples) {
    for (int i = (int)samples.size() / 2 - 1; i >= 0; i--)
        if (std::abs(samples[2 * i]) > 300 || std::abs(samples[2 * i + 1]) > 300) return i;
    return -1;
}

// A tone whose pitch keeps rising, so every stretch of it is told apart from every other.
float chirp(int frame, int rate) {
    double t = (double)frame / rate;
    return (float)(0.2 * std::sin(2 * PI * (200 * t + 300 * t * t)));
}

// Each test works in a folder of its own, loads its sounds like the game does
// and leaves nothing playing for the next one.
class SoundTest : public ::testing::Test {
protected:
    std::string dir;
    std::vector<int> handles;

    void SetUp() override {
        dir = scratch_dir(std::string("sound_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_EQ(chdir(dir.c_str()), 0);
        sounds_started_clear();
    }
    void TearDown() override {
        for (int h : handles) stop_sound(h);
    }
    // `name` is a game path with backslashes, "data\\se\\x.ogg".
    std::string file(const std::string& name) {
        std::string path = dir + "/" + name;
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    }
    int make_and_load(const std::string& name, int rate, int channels, int frames,
                      const std::function<float(int, int)>& sample) {
        EXPECT_TRUE(write_ogg(file(name), rate, channels, frames, sample));
        int h = load_sound(name.c_str(), 3, -1);
        if (h >= 0) handles.push_back(h);
        return h;
    }
};

TEST_F(SoundTest, ThreeBuffersMixAndAFourthPlayCutsTheFirst) {
    constexpr int LENGTH = 24000, GAP = 4000;
    int h = make_and_load("data\\se\\ring.ogg", 48000, 1, LENGTH, [](int i, int) { return chirp(i, 48000); });
    ASSERT_GE(h, 0);
    play_sound(h, 1, 1);
    std::vector<int16_t> once = render(LENGTH + GAP);
    ASSERT_GT(rms(once, 0), 1000);
    auto single = [&](int t, int channel) { return t >= 0 && t < LENGTH + GAP ? once[2 * t + channel] : 0; };

    std::vector<int16_t> out;
    for (int play = 0; play < 4; play++) {
        play_sound(h, 1, 1);
        append(out, render(play < 3 ? GAP : LENGTH));
    }
    for (int t = 0; t < (int)out.size() / 2; t++)
        for (int c = 0; c < 2; c++) {
            // the fourth play, at 3 * GAP, takes the first buffer over
            int first = t < 3 * GAP ? single(t, c) : 0;
            int expected = first + single(t - GAP, c) + single(t - 2 * GAP, c) + single(t - 3 * GAP, c);
            ASSERT_NEAR(out[2 * t + c], expected, 3) << "frame " << t << " channel " << c;
        }
}

struct LoopCase {
    const char* path;
    bool streamed;
};

class LoopTest : public SoundTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopTest, LoopingPlayResumesAtTheLoopPositionAndOncePlayEnds) {
    constexpr int LENGTH = 48000, LOOP_MS = 400, LOOP_FRAME = 19200;
    int h = make_and_load(GetParam().path, 48000, 2, LENGTH,
                          [](int i, int c) { return c == 0 ? chirp(i, 48000) : -chirp(i, 48000); });
    ASSERT_GE(h, 0);
    EXPECT_EQ(sound_table[h]->streamed, GetParam().streamed);

    play_sound(h, 1, 1);
    std::vector<int16_t> once = render(LENGTH + 2000);
    EXPECT_TRUE(silent(std::vector<int16_t>(once.begin() + 2 * (LENGTH + 1), once.end())));
    EXPECT_GT(rms(once, 1), 1000);

    // as the game starts music: play in a loop, then name the loop position
    play_sound(h, 3, 1);
    set_sound_loop_position(LOOP_MS, h);
    std::vector<int16_t> looped = render(LENGTH + 2 * (LENGTH - LOOP_FRAME) + 1000);
    for (int t = 0; t < (int)looped.size() / 2; t++) {
        int source = t < LENGTH ? t : LOOP_FRAME + (t - LENGTH) % (LENGTH - LOOP_FRAME);
        for (int c = 0; c < 2; c++) ASSERT_NEAR(looped[2 * t + c], once[2 * source + c], 3) << "frame " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(DecodedWholeAndStreamed, LoopTest,
                         ::testing::Values(LoopCase{"data\\se\\loop.ogg", false},
                                           LoopCase{"data\\bgm\\bgm9.ogg", true}));

TEST_F(SoundTest, VolumeFollowsTheSquareRootLawOnEveryPlayingBuffer) {
    // 375 Hz at 48000 Hz: 128 frames a cycle, so every 4096-frame block holds whole cycles
    int h = make_and_load("data\\se\\hum.ogg", 48000, 1, 48000,
                          [](int i, int) { return (float)(0.2 * std::sin(2 * PI * i / 128.0)); });
    ASSERT_GE(h, 0);
    play_sound(h, 3, 1);
    play_sound(h, 3, 1);   // two buffers in step: both must follow the volume
    render(4096);
    double full = rms(render(4096), 0);
    ASSERT_GT(full, 8000);   // both buffers sound

    struct { int volume; double gain; } cases[] = {
        {64, std::sqrt(64 / 255.0)}, {1, std::sqrt(1 / 255.0)}, {200, std::sqrt(200 / 255.0)},
        {0, 0}, {-40, 0}, {300, 1}, {255, 1},
    };
    for (auto c : cases) {
        set_sound_volume(c.volume, h);
        std::vector<int16_t> out = render(4096);
        if (c.gain == 0) {
            EXPECT_TRUE(silent(out)) << "volume " << c.volume;
        } else {
            EXPECT_NEAR(rms(out, 0) / full, c.gain, 0.01 * c.gain) << "volume " << c.volume;
            EXPECT_NEAR(rms(out, 1) / full, c.gain, 0.01 * c.gain) << "volume " << c.volume;
        }
    }
}

struct PitchCase {
    const char* path;
    int rate;
    int channels;
};

class PitchTest : public SoundTest, public ::testing::WithParamInterface<PitchCase> {};

// 441 Hz on the first channel (a mono file's only one, or the left), 660 Hz on
// the last (the right); a centre channel between them stays quiet.
TEST_P(PitchTest, PlaysAtItsTruePitchAndLength) {
    const PitchCase p = GetParam();
    int h = make_and_load(p.path, p.rate, p.channels, p.rate, [&](int i, int c) {
        double hz = c == 0 ? 441 : c == p.channels - 1 ? 660 : 0;
        return (float)(0.3 * std::sin(2 * PI * hz * i / p.rate));
    });
    ASSERT_GE(h, 0);
    play_sound(h, 1, 1);
    std::vector<int16_t> out = render(48000 + 4800);
    // one second of sound lasts one second of output
    EXPECT_NEAR(last_audible_frame(out), 48000, 100);
    // count over 0.9 s away from the ends
    EXPECT_NEAR(rising_crossings(out, 0, 2400, 45600), 441 * 0.9, 2);
    if (p.channels == 1) {
        for (int i = 0; i < 48000; i++) ASSERT_EQ(out[2 * i], out[2 * i + 1]) << "mono plays alike on both sides";
    } else {
        EXPECT_NEAR(rising_crossings(out, 1, 2400, 45600), 660 * 0.9, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, PitchTest,
                         ::testing::Values(PitchCase{"data\\se\\mono22.ogg", 22050, 1},
                                           PitchCase{"data\\se\\mono8.ogg", 8000, 1},
                                           PitchCase{"data\\bgm\\stereo44.ogg", 44100, 2},
                                           PitchCase{"data\\se\\stereo96.ogg", 96000, 2},
                                           PitchCase{"data\\se\\left_centre_right.ogg", 32000, 3}));

TEST_F(SoundTest, StopSoundStopsEveryBuffer) {
    int h = make_and_load("data\\se\\drone.ogg", 44100, 2, 44100, [](int i, int) { return chirp(i, 44100); });
    int m = make_and_load("data\\bgm\\bgm7.ogg", 44100, 2, 44100, [](int i, int) { return chirp(i, 44100); });
    ASSERT_GE(h, 0);
    ASSERT_GE(m, 0);
    for (int sound : {h, m}) {
        play_sound(sound, 3, 1);
        render(1000);
        play_sound(sound, 1, 1);
        render(1000);
        play_sound(sound, 3, 1);
        EXPECT_GT(rms(render(1000), 0), 1000);
        stop_sound(sound);
        EXPECT_TRUE(silent(render(48000)));
        // the sound plays again after a stop
        play_sound(sound, 1, 1);
        EXPECT_GT(rms(render(1000), 0), 1000);
        stop_sound(sound);
    }
}

TEST_F(SoundTest, LongSoundsStayCompressedShortOnesAreDecoded) {
    auto tone = [](int i, int) { return (float)(0.2 * std::sin(i * 0.05)); };
    int music = make_and_load("data\\bgm\\short.ogg", 22050, 1, 22050, tone);
    int long_effect = make_and_load("data\\se\\long.ogg", 22050, 1, 22050 * 8, tone);
    int effect = make_and_load("data\\se\\short.ogg", 22050, 1, 22050, tone);
    ASSERT_GE(music, 0);
    ASSERT_GE(long_effect, 0);
    ASSERT_GE(effect, 0);
    for (int h : {music, long_effect}) {
        EXPECT_TRUE(sound_table[h]->streamed);
        EXPECT_TRUE(sound_table[h]->pcm.empty());
        EXPECT_FALSE(sound_table[h]->ogg.empty());
    }
    EXPECT_FALSE(sound_table[effect]->streamed);
    EXPECT_EQ(sound_table[effect]->length, 22050);
    EXPECT_TRUE(sound_table[effect]->ogg.empty());
    // a long sound plays through to its end like any other
    play_sound(long_effect, 1, 1);
    std::vector<int16_t> out = render(48000 * 8 + 4800);
    EXPECT_NEAR(last_audible_frame(out), 48000 * 8, 100);
}

TEST_F(SoundTest, BadFilesGiveMinusOne) {
    std::string ogg_bytes;
    ASSERT_TRUE(write_ogg(file("data\\se\\good.ogg"), 44100, 1, 4410, [](int i, int) { return 0.1f * (i % 7); }));
    ogg_bytes = read_file(file("data\\se\\good.ogg"));
    ASSERT_GT(ogg_bytes.size(), 200u);
    struct { const char* name; std::string bytes; } cases[] = {
        {"data\\se\\empty.ogg", ""},
        {"data\\se\\noise.ogg", std::string(3000, '\x5a')},
        {"data\\se\\wave.ogg", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + std::string(200, '\0')},
        {"data\\se\\header_only.ogg", ogg_bytes.substr(0, 40)},
        {"data\\se\\capture_only.ogg", "OggS" + std::string(400, '\x01')},
    };
    for (auto& c : cases) {
        write_file(file(c.name), c.bytes);
        EXPECT_EQ(load_sound(c.name, 3, -1), -1) << c.name;
    }
    EXPECT_EQ(load_sound("data\\se\\missing.ogg", 3, -1), -1);
    EXPECT_EQ(load_sound("data\\bgm\\missing.ogg", 3, -1), -1);
}

// Noise is costly to encode, so the file has many pages to cut between.
float noise(int frame, int channel) {
    uint32_t x = (uint32_t)(frame * 2 + channel) * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return (float)((x & 0xffff) / 65535.0 - 0.5) * 0.4f;
}

TEST_F(SoundTest, CutShortFilesPlayWhatTheyHoldAndKeepLooping) {
    for (const char* name : {"data\\se\\cut.ogg", "data\\bgm\\cut.ogg"}) {
        ASSERT_TRUE(write_ogg(file(name), 48000, 2, 48000 * 2, noise));
        std::string bytes = read_file(file(name));
        write_file(file(name), bytes.substr(0, bytes.size() * 6 / 10));
        int h = load_sound(name, 3, -1);
        ASSERT_GE(h, 0) << name;
        handles.push_back(h);
        play_sound(h, 1, 1);
        std::vector<int16_t> out = render(48000 * 3);
        int end = last_audible_frame(out);
        EXPECT_GT(end, 48000 * 2 * 4 / 10) << name;
        EXPECT_LT(end, 48000 * 2 * 8 / 10) << name;
        // a loop over a cut file goes round and round instead of stopping or hanging
        play_sound(h, 3, 1);
        set_sound_loop_position(100, h);
        render(48000 * 4);
        EXPECT_GT(rms(render(48000), 0), 1000) << name;
        stop_sound(h);
    }
}

TEST_F(SoundTest, MissingHandlesDoNothing) {
    int h = make_and_load("data\\se\\real.ogg", 44100, 1, 4410, [](int i, int) { return chirp(i, 44100); });
    ASSERT_GE(h, 0);
    for (int bad : {-1, h + 1, 1 << 20, -77}) {
        play_sound(bad, 1, 1);
        play_sound(bad, 3, 1);
        set_sound_volume(128, bad);
        set_sound_loop_position(100, bad);
        stop_sound(bad);
    }
    EXPECT_TRUE(silent(render(4800)));
    EXPECT_EQ(sounds_started_count(), 0);
}

TEST_F(SoundTest, SoundLogNamesEachPlayByFileStem) {
    int effect = make_and_load("data\\se\\select.ogg", 44100, 1, 441, [](int, int) { return 0.0f; });
    int music = make_and_load("data\\bgm\\bgm3.ogg", 44100, 1, 441, [](int, int) { return 0.0f; });
    ASSERT_GE(effect, 0);
    ASSERT_GE(music, 0);
    play_sound(effect, 1, 1);
    play_sound(-1, 1, 1);
    stop_sound(effect);
    set_sound_volume(10, effect);
    play_sound(music, 3, 1);
    play_sound(effect, 1, 1);
    ASSERT_EQ(sounds_started_count(), 3);
    EXPECT_STREQ(sounds_started_name(0), "select");
    EXPECT_STREQ(sounds_started_name(1), "bgm3");
    EXPECT_STREQ(sounds_started_name(2), "select");
    sounds_started_clear();
    EXPECT_EQ(sounds_started_count(), 0);
    // a frame with a flood of plays keeps a bounded list
    for (int i = 0; i < 1000; i++) play_sound(effect, 1, 1);
    EXPECT_GT(sounds_started_count(), 0);
    EXPECT_LT(sounds_started_count(), 1000);
    for (int i = 0; i < sounds_started_count(); i++) EXPECT_STREQ(sounds_started_name(i), "select");
}

// A sound whose bytes come while the game runs (the page's music): what was
// asked of it while it waited holds, and its play joins in time, sample for
// sample what the same play gives when the file was there from the start.
struct LateCase {
    const char* name;
    int type;          // play type: 3 loops
    int loop_ms, volume;
    int arrives_after;   // output frames after the play
    bool stopped;        // stopped before the bytes came
    bool audible;        // the play still sounds when they come
};

void PrintTo(const LateCase& c, std::ostream* out) { *out << c.name; }

class LateSoundTest : public SoundTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateSoundTest, APlayJoinsWhereItWouldBe) {
    constexpr int LENGTH = 44100, AFTER = 30000;   // one second at 44100 Hz: the resampling has fractions
    const LateCase c = GetParam();
    late_sounds_forget();
    auto sample = [](int i, int ch) { return ch == 0 ? chirp(i, 44100) : -chirp(i, 44100); };
    auto play_as_the_game = [&](int h) {
        play_sound(h, c.type, 1);
        set_sound_loop_position(c.loop_ms, h);
        set_sound_volume(c.volume, h);
    };
    int present = make_and_load("data\\bgm\\present.ogg", 44100, 2, LENGTH, sample);
    ASSERT_GE(present, 0);
    play_as_the_game(present);
    std::vector<int16_t> expected = render(c.arrives_after);
    if (c.stopped) stop_sound(present);
    expected = render(AFTER);
    stop_sound(present);
    ASSERT_EQ(!silent(expected), c.audible) << c.name;

    sound_bytes_follow("data/BGM/late.ogg");
    int late = load_sound("data\\bgm\\late.ogg", 3, -1);
    ASSERT_GE(late, 0) << "a sound that follows has its handle before its bytes";
    handles.push_back(late);
    sounds_started_clear();
    play_as_the_game(late);
    ASSERT_EQ(sounds_started_count(), 1);
    EXPECT_STREQ(sounds_started_name(0), "late");
    EXPECT_TRUE(silent(render(c.arrives_after))) << "silent until its bytes come";
    if (c.stopped) stop_sound(late);
    std::string bytes = read_file(file("data\\bgm\\present.ogg"));
    ASSERT_TRUE(sound_bytes_arrived("data\\bgm\\late.ogg", std::vector<uint8_t>(bytes.begin(), bytes.end())));
    std::vector<int16_t> joined = render(AFTER);
    for (int t = 0; t < AFTER; t++)
        for (int ch = 0; ch < 2; ch++)
            ASSERT_NEAR(joined[2 * t + ch], expected[2 * t + ch], 1) << c.name << ", frame " << t << " after the bytes came";
}

INSTANTIATE_TEST_SUITE_P(Plays, LateSoundTest, ::testing::Values(
    LateCase{"LoopGoneRoundTwiceAtItsPositionAndVolume", 3, 300, 120, 2 * 48000 + 12345, false, true},
    LateCase{"LoopWithItsPositionOutsideThePiece", 3, 5000, 255, 48000 + 777, false, true},
    LateCase{"PlayInItsMiddle", 1, 0, 255, 20011, false, true},
    LateCase{"PlayOverBeforeItsBytesCame", 1, 0, 255, 50000, false, false},
    LateCase{"LoopStoppedWhileWaiting", 3, 300, 255, 9000, true, false}),
    [](const ::testing::TestParamInfo<LateCase>& info) { return std::string(info.param.name); });

TEST_F(SoundTest, LateBytesServeLaterLoadsAndBrokenOnesStaySilent) {
    late_sounds_forget();
    ASSERT_TRUE(write_ogg(file("data\\bgm\\source.ogg"), 44100, 2, 44100, [](int i, int) { return chirp(i, 44100); }));
    std::string bytes = read_file(file("data\\bgm\\source.ogg"));
    // bytes that come before the load: the sound loads from them at once
    sound_bytes_follow("data\\bgm\\early.ogg");
    EXPECT_TRUE(sound_bytes_arrived("data\\bgm\\early.ogg", std::vector<uint8_t>(bytes.begin(), bytes.end())));
    EXPECT_FALSE(sound_bytes_arrived("data\\bgm\\early.ogg", {})) << "a second arrival changes nothing";
    EXPECT_FALSE(sound_bytes_arrived("data\\bgm\\unnamed.ogg", {})) << "only named sounds follow";
    int early = load_sound("data\\bgm\\early.ogg", 3, -1);
    ASSERT_GE(early, 0);
    handles.push_back(early);
    EXPECT_FALSE(sound_table[early]->waiting);
    play_sound(early, 1, 1);
    EXPECT_GT(rms(render(4800), 0), 1000);
    stop_sound(early);

    // bytes that are no Ogg file: the handle stays, silent, and takes every call
    sound_bytes_follow("data\\bgm\\broken.ogg");
    int broken = load_sound("data\\bgm\\broken.ogg", 3, -1);
    ASSERT_GE(broken, 0);
    handles.push_back(broken);
    play_sound(broken, 3, 1);
    EXPECT_TRUE(sound_bytes_arrived("data\\bgm\\broken.ogg", std::vector<uint8_t>(5000, 0x5a)));
    set_sound_loop_position(100, broken);
    set_sound_volume(100, broken);
    play_sound(broken, 1, 1);
    EXPECT_TRUE(silent(render(4800)));
    stop_sound(broken);
}

}  // namespace
