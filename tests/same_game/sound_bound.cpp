// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound_bound.h"
#include "test_support.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int BUFFERS_PER_SOUND = 3;   // every sound is loaded with three playback buffers
constexpr double ROUNDING_SLACK = 0.01;   // float sums of a few dozen parts, in LSB
constexpr double HOLD_SAMPLES = 48000 / 40.0;   // 25 ms
constexpr double LIMITER_SLOPE = 0.985 * 1.216 / 0.9;

double gain_of(int percent) { return std::sqrt(std::min(1.0, std::max(0, percent) / 100.0)); }

bool is_music(const std::string& stem) { return stem.compare(0, 3, "bgm") == 0; }

// The gains of every buffer that may sound in each frame, summed.
std::vector<double> gain_sums(const std::vector<std::string>& trace, const std::map<std::string, double>& seconds) {
    std::vector<double> sums(trace.size(), 0.0);
    std::map<std::string, std::vector<int>> starts;   // frames each sound was started on
    int music_volume = 0, effect_volume = 0;          // the loudest either has been
    for (size_t f = 0; f < trace.size(); f++) {
        music_volume = std::max(music_volume, trace_int(trace[f], "bgm_volume"));
        effect_volume = std::max(effect_volume, trace_int(trace[f], "se_volume"));
        for (const std::string& stem : trace_sounds(trace[f])) starts[stem].push_back((int)f);
        double sum = 0;
        for (const auto& [stem, frames] : starts) {
            int sounding = 0;
            if (is_music(stem)) {
                sounding = (int)frames.size();   // a piece loops until it is stopped
            } else {
                auto length = seconds.find(stem);
                // what sounds for `length` seconds covers the frames it starts in and ends in, and one for the
                // resampler's last step
                double frames_long = length == seconds.end() ? 1e9 : std::ceil(length->second * 60) + 2;
                for (int start : frames)
                    if ((double)(f - start) < frames_long) sounding++;
            }
            sum += std::min(sounding, BUFFERS_PER_SOUND) * gain_of(is_music(stem) ? music_volume : effect_volume);
        }
        sums[f] = sum;
    }
    return sums;
}

}  // namespace

SoundBound sound_bound(const std::vector<std::string>& trace, const std::map<std::string, double>& seconds,
                       const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    std::vector<double> sums = gain_sums(trace, seconds);
    size_t frames = std::min(trace.size(), std::min(a.size(), b.size()) / (2 * SAMPLES_PER_FRAME));
    // frames where either run's limiter may have held or lowered its gain, with
    // the largest gain sum of the frames that did so
    std::vector<double> limited_by(frames, -1.0);
    for (size_t f = 0; f < frames; f++) {
        bool loud = false;
        for (size_t i = f * 2 * SAMPLES_PER_FRAME; i < (f + 1) * 2 * SAMPLES_PER_FRAME && !loud; i++)
            loud = std::abs(a[i]) >= LIMITER_MARK || std::abs(b[i]) >= LIMITER_MARK;
        if (!loud) continue;
        double rise = sums[f] > 0.9 ? 48000 * std::log10(sums[f] / 0.9) : 0;
        size_t last = f + (size_t)std::ceil((HOLD_SAMPLES + rise) / SAMPLES_PER_FRAME) + 1;
        for (size_t g = f; g <= last && g < frames; g++) limited_by[g] = std::max(limited_by[g], sums[f]);
    }
    SoundBound bound;
    for (size_t f = 0; f < frames; f++) {
        double steps = sums[f] + ROUNDING_SLACK;
        if (limited_by[f] >= 0) steps += LIMITER_SLOPE * limited_by[f] * limited_by[f];
        bound.steps.push_back((int)std::floor(steps) + 1);
        bound.limited.push_back(limited_by[f] >= 0);
    }
    return bound;
}
