// SPDX-License-Identifier: GPL-3.0-or-later
// How far two runners' sound may lie apart when their decoders differ by at
// most one step of 16 bits (1 LSB) per decoded sample, and all else is the
// same: the mixer's gains, sums and limiter carry that step through.
//
// The mix of a frame is the sum, over the buffers that play, of gain times a
// sample interpolated between two decoded ones. Interpolation is a weighted
// mean, so each buffer's part differs by at most its gain (LSB); the sum by
// at most G, the sum of the gains of every buffer that may sound (each gain
// at most sqrt(volume / 100), every sample at most full scale). While the
// limiter rests its gain is 1 in both runs, and rounding to 16 bits adds one
// step: the bound is floor(G) + 1.
//
// The limiter multiplies the mix x by a gain g that a loud frame set to
// knee(l) / l (l its level) and that rose again since by a factor r^k. The
// knee bends with a slope of at most 1, so knee(l) / l moves by at most
// 1.216 per unit of l above the 0.9 threshold; the output |x g| never passes
// the 0.985 ceiling, and knee(l) / l >= 0.9 / l. Together:
// |x g - x' g'| <= G + 0.985 * 1.216 * d_s * l_s / 0.9 = G + 1.331 G_s^2,
// with d_s <= G_s LSB and l_s <= G_s of the frame s that set the gain. A
// frame's gain may lie below 1 only from a frame whose output reached
// knee(l) / 1.05 >= 0.857 of full scale (the limiter holds its gain for such
// a peak) until the hold (25 ms) and the rise back from 0.9 / G_s (20 dB a
// second) are over. The one step the bound cannot carry is a peak within a
// hair of that hold margin in one run and past it in the other: the hold then
// ends at another time, and the failure says the sample lies in such a stretch.
#pragma once
#include <map>
#include <string>
#include <vector>

constexpr int SAMPLES_PER_FRAME = 800;   // the runner's sound, per game frame
constexpr int LIMITER_MARK = 28086;      // 0.9 / 1.05 of full scale: the limiter may hold its gain

struct SoundBound {
    std::vector<int> steps;            // by game frame (index 0 = frame 1): the bound in LSB
    std::vector<bool> limited;         // the limiter may act on that frame
};

// `trace` is the run's state trace (one line per frame); `seconds` the length
// of each effect by its file stem (music loops and counts until the run's
// end); `a` and `b` the two runs' samples, stereo, interleaved.
SoundBound sound_bound(const std::vector<std::string>& trace, const std::map<std::string, double>& seconds,
                       const std::vector<int16_t>& a, const std::vector<int16_t>& b);
