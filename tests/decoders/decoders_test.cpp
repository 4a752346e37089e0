// SPDX-License-Identifier: GPL-3.0-or-later
// The two decoder sets side by side: libpng and vorbisfile, stb_image and
// stb_vorbis. Over the whole data set every picture comes out pixel for
// pixel the same, every sound the same length with samples within one step
// of 16 bits, before and after a seek; and broken files are refused by both.
#include "platform/decoders.h"
#include "shell/assets.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>
#include <cmath>
#include <dirent.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

const DecoderSet* const SETS[2] = {&system_decoders, &stb_decoders};

std::vector<std::string> files_of(const std::string& folder, const std::string& ending) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                names.push_back(folder + "/" + name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Decoded {
    bool ok = false;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
};

Decoded decode_with(const DecoderSet& set, const std::string& bytes) {
    Decoded d;
    d.ok = set.decode_png((const uint8_t*)bytes.data(), bytes.size(), d.pixels, d.width, d.height);
    return d;
}

TEST(Decoders, EveryPictureOfTheDataSetDecodesToTheSamePixels) {
    std::vector<std::string> pictures = files_of(data_dir() + "/data/img", ".png");
    ASSERT_GT(pictures.size(), 20u);
    for (const std::string& path : pictures) {
        SCOPED_TRACE(path);
        std::string bytes = read_file(path);
        Decoded a = decode_with(system_decoders, bytes), b = decode_with(stb_decoders, bytes);
        ASSERT_TRUE(a.ok);
        ASSERT_TRUE(b.ok);
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        auto first = std::mismatch(a.pixels.begin(), a.pixels.end(), b.pixels.begin());
        if (first.first != a.pixels.end()) {
            size_t at = (size_t)(first.first - a.pixels.begin());
            ADD_FAILURE() << "pixel (" << at % a.width << ", " << at / a.width << "): " << std::hex << *first.first
                          << " against " << *first.second;
        }
    }
}

// Each set's PNG, read back by the other, holds the pixels it was given.
TEST(Decoders, SavedPicturesReadBackTheSameWithEitherSet) {
    std::vector<uint32_t> pixels(37 * 23);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (uint32_t)(i * 2654435761u) & 0xFFFFFF;
    for (const DecoderSet* writer : SETS) {
        SCOPED_TRACE(writer->name);
        std::vector<uint8_t> bytes, again;
        ASSERT_TRUE(writer->encode_png(pixels.data(), 37, 23, bytes));
        ASSERT_TRUE(writer->encode_png(pixels.data(), 37, 23, again));
        EXPECT_EQ(bytes, again) << "the same pixels give the same file";
        for (const DecoderSet* reader : SETS) {
            Decoded d = decode_with(*reader, std::string(bytes.begin(), bytes.end()));
            ASSERT_TRUE(d.ok) << reader->name;
            ASSERT_EQ(d.pixels.size(), pixels.size());
            for (size_t i = 0; i < pixels.size(); i++) ASSERT_EQ(d.pixels[i], 0xFF000000u | pixels[i]) << i;
        }
    }
}

// ---- sounds

struct Stream {
    SoundStream* stream = nullptr;
    SoundFormat format{};
    const DecoderSet* set = nullptr;
};

Stream open_with(const DecoderSet& set, const std::string& bytes) {
    Stream s;
    s.set = &set;
    s.stream = set.open_sound((const uint8_t*)bytes.data(), bytes.size(), s.format);
    return s;
}

// Up to `most` frames from the play position, channel after channel.
std::vector<std::vector<float>> read_frames(Stream& s, int64_t most) {
    std::vector<std::vector<float>> out(s.format.channels);
    while (most > 0) {
        float** planes;
        int channels;
        long n = s.set->read_sound(s.stream, &planes, channels, (int)std::min<int64_t>(most, 4096));
        if (n == SOUND_HOLE) continue;
        if (n <= 0) break;
        for (int c = 0; c < channels && c < (int)out.size(); c++) out[c].insert(out[c].end(), planes[c], planes[c] + n);
        most -= n;
    }
    return out;
}

constexpr float ONE_STEP = 1.0f / 32768;   // one step of a 16-bit sample

// The largest difference in steps of 16 bits; the first frame further apart
// than one step goes to `first_far` (-1 when none).
double largest_difference(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b,
                          int64_t& first_far, size_t& steps_apart) {
    double largest = 0;
    first_far = -1;
    steps_apart = 0;
    for (size_t c = 0; c < a.size() && c < b.size(); c++)
        for (size_t i = 0; i < a[c].size() && i < b[c].size(); i++) {
            double d = std::fabs((double)a[c][i] - b[c][i]) / ONE_STEP;
            largest = std::max(largest, d);
            if (d > 1.0 && (first_far < 0 || (int64_t)i < first_far)) first_far = (int64_t)i;
            // as the mixer rounds them for short sounds
            if (std::lrint(a[c][i] * 32768.0f) != std::lrint(b[c][i] * 32768.0f)) steps_apart++;
        }
    return largest;
}

void expect_same_samples(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b,
                         const std::string& where) {
    ASSERT_EQ(a.size(), b.size()) << where;
    for (size_t c = 0; c < a.size(); c++) ASSERT_EQ(a[c].size(), b[c].size()) << where << ", channel " << c;
    int64_t first_far;
    size_t steps_apart;
    double largest = largest_difference(a, b, first_far, steps_apart);
    EXPECT_LE(largest, 1.0) << where << ": frame " << first_far << " differs by " << largest << " steps";
    ::testing::Test::RecordProperty(where, std::to_string(largest) + " steps at most, " + std::to_string(steps_apart) + " samples a step apart");
}

std::vector<std::string> every_sound() {
    std::vector<std::string> sounds = files_of(data_dir() + "/data/se", ".ogg");
    for (const std::string& piece : files_of(data_dir() + "/data/bgm", ".ogg")) sounds.push_back(piece);
    return sounds;
}

TEST(Decoders, EverySoundOfTheDataSetHasTheSameLengthAndSamples) {
    std::vector<std::string> sounds = every_sound();
    ASSERT_GT(sounds.size(), 20u);
    for (const std::string& path : sounds) {
        SCOPED_TRACE(path);
        std::string bytes = read_file(path);
        Stream a = open_with(system_decoders, bytes), b = open_with(stb_decoders, bytes);
        ASSERT_TRUE(a.stream && b.stream);
        EXPECT_EQ(a.format.channels, b.format.channels);
        EXPECT_EQ(a.format.rate, b.format.rate);
        EXPECT_EQ(a.format.frames, b.format.frames);
        ASSERT_GT(a.format.frames, 0);
        auto whole_a = read_frames(a, INT64_MAX), whole_b = read_frames(b, INT64_MAX);
        EXPECT_EQ((int64_t)whole_a[0].size(), a.format.frames) << "decoded as long as declared";
        expect_same_samples(whole_a, whole_b, path);
        system_decoders.close_sound(a.stream);
        stb_decoders.close_sound(b.stream);
    }
}

// Music loops by seeking: after a seek both sets go on from the same sample.
TEST(Decoders, AfterASeekBothGoOnFromTheSameSample) {
    std::vector<std::string> pieces = files_of(data_dir() + "/data/bgm", ".ogg");
    ASSERT_EQ(pieces.size(), 6u);
    for (size_t p = 0; p < pieces.size(); p++) {
        std::string bytes = read_file(pieces[p]);
        Stream a = open_with(system_decoders, bytes), b = open_with(stb_decoders, bytes);
        ASSERT_TRUE(a.stream && b.stream);
        auto whole = read_frames(a, INT64_MAX);
        int64_t loop = (int64_t)MUSIC_LOOP_MS[p] * a.format.rate / 1000;
        for (int64_t at : {loop, (int64_t)0, a.format.frames / 3, loop + 1, a.format.frames - 5000}) {
            std::string where = pieces[p] + " from frame " + std::to_string(at);
            SCOPED_TRACE(where);
            ASSERT_TRUE(system_decoders.seek_sound(a.stream, at));
            ASSERT_TRUE(stb_decoders.seek_sound(b.stream, at));
            auto after_a = read_frames(a, 4096), after_b = read_frames(b, 4096);
            expect_same_samples(after_a, after_b, where);
            // and it is the sample the whole decode has there
            ASSERT_FALSE(after_a[0].empty());
            EXPECT_EQ(after_a[0][0], whole[0][at]);
        }
        system_decoders.close_sound(a.stream);
        stb_decoders.close_sound(b.stream);
    }
}

// ---- broken files

void append_bytes(png_structp png, png_bytep data, size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append((const char*)data, size);
}
void flush_nothing(png_structp) {}

// A 16 x 9 RGBA picture through libpng's writer.
std::string small_png() {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!setjmp(png_jmpbuf(png))) {
        png_set_write_fn(png, &out, append_bytes, flush_nothing);
        png_set_IHDR(png, info, 16, 9, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<uint8_t> row(16 * 4);
        for (int y = 0; y < 9; y++) {
            for (int i = 0; i < 64; i++) row[i] = (uint8_t)(y * 31 + i * 7);
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

void put_be32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) bytes[at + i] = (char)(value >> (24 - 8 * i));
}

// Gives the chunk whose type starts at `type` a CRC that matches it again.
void fix_crc(std::string& bytes, size_t type, size_t length) {
    put_be32(bytes, type + 4 + length, (uint32_t)crc32(0, (const Bytef*)bytes.data() + type, (uInt)(4 + length)));
}

TEST(Decoders, BrokenPicturesAreRefusedByBoth) {
    const std::string good = small_png();
    size_t idat = good.find("IDAT"), iend = good.find("IEND");
    ASSERT_NE(idat, std::string::npos);
    size_t idat_length = iend - 4 - (idat + 8);
    std::string bad_crc = good;
    bad_crc[idat + 6] ^= 0x55;
    std::string garbled = good;   // garbled compressed data under a CRC that matches it
    for (size_t i = idat + 6; i < idat + idat_length; i++) garbled[i] = (char)0xEE;
    fix_crc(garbled, idat, idat_length);
    // the image data cut short inside a chunk that is whole and right
    std::string short_stream = good.substr(0, idat + 4 + idat_length / 2) + good.substr(idat + 4 + idat_length);
    put_be32(short_stream, idat - 4, (uint32_t)(idat_length / 2));
    fix_crc(short_stream, idat, idat_length / 2);
    std::string wide = good;
    wide[16] = (char)0x7F;   // width beyond any sane picture
    fix_crc(wide, 12, 13);
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""}, {"signature only", good.substr(0, 8)}, {"cut in the header", good.substr(0, 30)},
        {"cut in the data", good.substr(0, idat + 10)}, {"no end chunk", good.substr(0, iend - 4)},
        {"bad CRC", bad_crc}, {"garbled data", garbled}, {"data stream cut short", short_stream},
        {"too wide", wide}, {"no PNG at all", std::string(200, 'x')},
    };
    for (const DecoderSet* set : SETS) {
        ASSERT_TRUE(decode_with(*set, good).ok) << set->name;
        for (const auto& c : cases) EXPECT_FALSE(decode_with(*set, c.second).ok) << set->name << ": " << c.first;
    }
}

TEST(Decoders, BrokenSoundsAreRefusedByBoth) {
    std::string good = read_file(data_dir() + "/data/se/select.ogg");
    ASSERT_GT(good.size(), 500u);
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""}, {"noise", std::string(3000, '\x5a')}, {"header only", good.substr(0, 40)},
        {"capture pattern only", "OggS" + std::string(400, '\x01')},
        {"a wave file", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + std::string(200, '\0')},
    };
    for (const DecoderSet* set : SETS)
        for (const auto& c : cases) {
            SoundFormat format;
            SoundStream* s = set->open_sound((const uint8_t*)c.second.data(), c.second.size(), format);
            EXPECT_EQ(s, nullptr) << set->name << ": " << c.first;
            if (s) set->close_sound(s);
        }
}

// A file cut short plays what it holds, the same with both, up to where one stops.
TEST(Decoders, ACutPieceGivesTheSameSamplesAsFarAsBothRead) {
    std::string bytes = read_file(data_dir() + "/data/bgm/bgm1.ogg");
    std::string cut = bytes.substr(0, bytes.size() * 6 / 10);
    Stream a = open_with(system_decoders, cut), b = open_with(stb_decoders, cut);
    ASSERT_TRUE(a.stream && b.stream);
    auto whole_a = read_frames(a, INT64_MAX), whole_b = read_frames(b, INT64_MAX);
    ::testing::Test::RecordProperty("frames", std::to_string(whole_a[0].size()) + " and " + std::to_string(whole_b[0].size()));
    size_t both = std::min(whole_a[0].size(), whole_b[0].size());
    EXPECT_GT(both, whole_a[0].size() * 9 / 10);
    for (auto* whole : {&whole_a, &whole_b})
        for (auto& channel : *whole) channel.resize(both);
    expect_same_samples(whole_a, whole_b, "the cut piece");
    system_decoders.close_sound(a.stream);
    stb_decoders.close_sound(b.stream);
}

}  // namespace
