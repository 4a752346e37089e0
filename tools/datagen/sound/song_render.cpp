// SPDX-License-Identifier: GPL-3.0-or-later
// Turns a composed song into samples. The loop body is rendered on a circle:
// a note ringing past the body's end carries on at the body's start, and the
// reverb runs round the body twice so its tail at the end is the one the start
// hears. The intro's last moment blends into the body's last moment, so the
// step from the intro into the body is the same step as from the body's end
// back to its start.
#include "tools/datagen/sound/composer.h"
#include <algorithm>

namespace {

// Freeverb's tuning, stretched from 44.1 to 48 kHz.
constexpr int COMB_DELAYS[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int ALLPASS_DELAYS[4] = {556, 441, 341, 225};
constexpr int STEREO_SPREAD = 23;
constexpr float ROOM_FEEDBACK = 0.86f;
constexpr float DAMPING = 0.3f;
constexpr float REVERB_INPUT = 0.03f;

struct DelayLine {
    std::vector<float> buffer;
    size_t at;
    float store;  // the comb's damping filter
};

struct ReverbChannel {
    DelayLine combs[8];
    DelayLine allpasses[4];
};

DelayLine delay_line(int samples_at_44k) {
    return DelayLine{std::vector<float>((size_t)(samples_at_44k * SOUND_RATE / 44100), 0.0f), 0, 0.0f};
}

ReverbChannel reverb_channel(int spread) {
    ReverbChannel r;
    for (int i = 0; i < 8; i++) r.combs[i] = delay_line(COMB_DELAYS[i] + spread);
    for (int i = 0; i < 4; i++) r.allpasses[i] = delay_line(ALLPASS_DELAYS[i] + spread);
    return r;
}

float reverb_step(ReverbChannel& r, float in) {
    float out = 0.0f;
    for (DelayLine& c : r.combs) {
        float delayed = c.buffer[c.at];
        c.store = delayed * (1.0f - DAMPING) + c.store * DAMPING;
        c.buffer[c.at] = in + c.store * ROOM_FEEDBACK;
        if (++c.at == c.buffer.size()) c.at = 0;
        out += delayed;
    }
    for (DelayLine& a : r.allpasses) {
        float delayed = a.buffer[a.at];
        a.buffer[a.at] = out + delayed * 0.5f;
        if (++a.at == a.buffer.size()) a.at = 0;
        out = delayed - out;
    }
    return out;
}

struct Stems {
    Samples left, right, send;
};

Stems stems_of(int64_t length) {
    return Stems{Samples((size_t)length, 0.0f), Samples((size_t)length, 0.0f), Samples((size_t)length, 0.0f)};
}

// Adds the reverb of `send` into left and right. With `circular`, the first
// pass only fills the reverb, so the kept pass starts with the body's own tail.
void add_reverb(Stems& s, bool circular) {
    ReverbChannel left = reverb_channel(0), right = reverb_channel(STEREO_SPREAD);
    if (circular)
        for (float x : s.send) {
            reverb_step(left, x * REVERB_INPUT);
            reverb_step(right, x * REVERB_INPUT);
        }
    for (size_t i = 0; i < s.send.size(); i++) {
        float x = s.send[i] * REVERB_INPUT;
        s.left[i] += reverb_step(left, x);
        s.right[i] += reverb_step(right, x);
    }
}

// Adds a note at `at`: into the intro straight (it is cut at the loop position
// later), into the body wrapped round its end.
void add_note(Stems& s, const Samples& note, int64_t at, bool wrap, float left_gain, float right_gain, float send) {
    int64_t length = (int64_t)s.left.size();
    int64_t done = 0, total = (int64_t)note.size();
    int64_t pos = wrap ? at % length : at;
    while (done < total && pos < length) {
        int64_t run = std::min(total - done, length - pos);
        for (int64_t i = 0; i < run; i++) {
            float x = note[(size_t)(done + i)];
            s.left[(size_t)(pos + i)] += x * left_gain;
            s.right[(size_t)(pos + i)] += x * right_gain;
            s.send[(size_t)(pos + i)] += x * send;
        }
        done += run;
        pos = wrap ? 0 : length;
    }
}

// Above the knee peaks are rounded off smoothly; sample by sample, so the loop
// seam is kept. The ceiling, with the encoder's overshoot, stays under the
// game's master limiter, so music alone at full volume never sets it off.
float master_limit(float x) {
    constexpr float KNEE = 0.66f, ROOM = 0.16f;
    float a = std::fabs(x);
    if (a <= KNEE) return x;
    float limited = KNEE + ROOM * std::tanh((a - KNEE) / ROOM);
    return x < 0.0f ? -limited : limited;
}

}  // namespace

// Every piece is brought to one level, measured on its louder passages (the
// 75th percentile of its one-second levels), so a quieter second section does
// not push the theme above the other pieces: -18 dBFS.
constexpr float MUSIC_LOUD_RMS = 0.126f;

namespace {

double loud_passage_rms(const RenderedSong& song) {
    std::vector<double> seconds;
    double power = 0.0;
    for (size_t i = 0; i < song.left.size(); i++) {
        power += 0.5 * ((double)song.left[i] * song.left[i] + (double)song.right[i] * song.right[i]);
        if ((i + 1) % SOUND_RATE == 0 || i + 1 == song.left.size()) {
            seconds.push_back(power / (double)((i % SOUND_RATE) + 1));
            power = 0.0;
        }
    }
    if (seconds.empty()) return 0.0;
    std::sort(seconds.begin(), seconds.end());
    return std::sqrt(seconds[seconds.size() * 3 / 4]);
}

}  // namespace
constexpr double INTRO_BLEND_SECONDS = 0.1;

RenderedSong render_song(const Song& song) {
    const int64_t loop_start = (int64_t)song.loop_ms * SOUND_RATE / 1000;
    const double intro_beats = (double)song.intro_bars * song.beats_per_bar;
    const double samples_per_beat = (double)loop_start / intro_beats;
    const int64_t body_length = std::llround(song.body_bars * song.beats_per_bar * samples_per_beat);

    Stems intro = stems_of(loop_start), body = stems_of(body_length);
    Samples note;
    for (size_t p = 0; p < song.parts.size(); p++) {
        const Part& part = song.parts[p];
        double angle = (part.pan + 1.0) * PI / 4.0;
        float left_gain = part.gain * (float)std::cos(angle), right_gain = part.gain * (float)std::sin(angle);
        for (size_t n = 0; n < part.notes.size(); n++) {
            const Note& x = part.notes[n];
            double hz = pitch_to_hz(x.pitch);
            render_note(*part.instrument, hz, x.length * samples_per_beat / SOUND_RATE, x.velocity,
                        (uint32_t)(p * 100003u + n * 7919u + 1u), note);
            int64_t at = std::llround(x.beat * samples_per_beat);
            if (x.beat < intro_beats - 1e-9)
                add_note(intro, note, at, false, left_gain, right_gain, part.gain * part.reverb);
            else
                add_note(body, note, at - loop_start, true, left_gain, right_gain, part.gain * part.reverb);
        }
    }
    add_reverb(intro, false);
    add_reverb(body, true);

    int64_t blend = std::min<int64_t>({loop_start, body_length, seconds_to_samples(INTRO_BLEND_SECONDS)});
    for (int64_t i = 0; i < blend; i++) {
        float w = (float)(0.5 - 0.5 * std::cos(PI * ((double)i + 0.5) / (double)blend));
        size_t a = (size_t)(loop_start - blend + i), b = (size_t)(body_length - blend + i);
        intro.left[a] = intro.left[a] * (1.0f - w) + body.left[b] * w;
        intro.right[a] = intro.right[a] * (1.0f - w) + body.right[b] * w;
    }

    RenderedSong out;
    out.loop_start = loop_start;
    out.left = std::move(intro.left);
    out.right = std::move(intro.right);
    out.left.insert(out.left.end(), body.left.begin(), body.left.end());
    out.right.insert(out.right.end(), body.right.begin(), body.right.end());

    float level = (float)loud_passage_rms(out);
    float gain = level > 0.0f ? MUSIC_LOUD_RMS / level : 1.0f;
    for (size_t i = 0; i < out.left.size(); i++) {
        out.left[i] = master_limit(out.left[i] * gain);
        out.right[i] = master_limit(out.right[i] * gain);
    }
    return out;
}
