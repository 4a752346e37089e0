// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/datagen/sound/composer.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

Song song_start(int loop_ms, int beats_per_bar, int intro_bars, int body_bars, int tonic, const int* scale) {
    Song song;
    song.loop_ms = loop_ms;
    song.beats_per_bar = beats_per_bar;
    song.intro_bars = intro_bars;
    song.body_bars = body_bars;
    song.tonic = tonic;
    song.scale = scale;
    song.chords.push_back(ChordSpan{0.0, Chord{0, false, false}});
    return song;
}

double bar_beat(const Song& song, int bar) { return (double)bar * song.beats_per_bar; }

// "IV", "V+", "ii7": the degree is the numeral whatever its case.
static Chord parse_numeral(const std::string& token) {
    static const char* const NUMERALS[7] = {"I", "II", "III", "IV", "V", "VI", "VII"};
    std::string letters;
    Chord chord{0, false, false};
    for (char c : token) {
        if (c == 'i' || c == 'v' || c == 'I' || c == 'V') letters += (char)std::toupper((unsigned char)c);
        else if (c == '+') chord.raised = true;
        else if (c == '7') chord.seventh = true;
    }
    for (int d = 0; d < 7; d++)
        if (letters == NUMERALS[d]) chord.root = d;
    return chord;
}

void set_chords(Song& song, int first_bar, const char* numerals) {
    int bar = first_bar;
    const char* at = numerals;
    while (*at) {
        while (*at == ' ') at++;
        if (!*at) break;
        const char* end = at;
        while (*end && *end != ' ') end++;
        std::string token(at, end);
        std::vector<std::string> pieces;
        size_t from = 0, dash;
        while ((dash = token.find('-', from)) != std::string::npos) {
            pieces.push_back(token.substr(from, dash - from));
            from = dash + 1;
        }
        pieces.push_back(token.substr(from));
        double length = (double)song.beats_per_bar / (double)pieces.size();
        for (size_t i = 0; i < pieces.size(); i++)
            song.chords.push_back(ChordSpan{bar_beat(song, bar) + length * (double)i, parse_numeral(pieces[i])});
        bar++;
        at = end;
    }
    std::stable_sort(song.chords.begin(), song.chords.end(),
                     [](const ChordSpan& a, const ChordSpan& b) { return a.beat < b.beat; });
}

Part& add_part(Song& song, const Instrument& instrument, float gain, float pan, float reverb) {
    song.parts.push_back(Part{&instrument, gain, pan, reverb, {}});
    return song.parts.back();
}

const Chord& chord_at(const Song& song, double beat) {
    // the last span starting at or before the beat (a hair of slack for rounding)
    auto after = std::upper_bound(song.chords.begin(), song.chords.end(), beat + 1e-9,
                                  [](double b, const ChordSpan& span) { return b < span.beat; });
    return (after == song.chords.begin() ? after : after - 1)->chord;
}

static int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int degree_pitch(const Song& song, int degree) {
    int octave = floor_div(degree, 7);
    return song.tonic + 12 * octave + song.scale[degree - 7 * octave];
}

// The chord's root moved into the octave starting at `octave_pitch`.
static int root_in_octave(const Song& song, const Chord& chord, int octave_pitch) {
    int root = degree_pitch(song, chord.root);
    while (root < octave_pitch) root += 12;
    while (root >= octave_pitch + 12) root -= 12;
    return root;
}

int chord_tone(const Song& song, const Chord& chord, int index, int octave_pitch) {
    int per_octave = chord.seventh ? 4 : 3;
    int octave = floor_div(index, per_octave);
    int tone = index - octave * per_octave;
    int degree = chord.root + 2 * tone;
    int pitch = degree_pitch(song, degree) - degree_pitch(song, chord.root);
    if (tone == 1 && chord.raised) pitch += 1;
    return root_in_octave(song, chord, octave_pitch) + pitch + 12 * octave;
}

// Does the pitch belong to the chord (any octave)?
static bool in_chord(const Song& song, const Chord& chord, int pitch) {
    int tones = chord.seventh ? 4 : 3;
    for (int t = 0; t < tones; t++)
        if (((chord_tone(song, chord, t, 0) - pitch) % 12 + 12) % 12 == 0) return true;
    return false;
}

// Strong steps get a little more weight, like a player leaning on the beat.
static float step_velocity(int step, int steps, int beats_per_bar) {
    int per_beat = steps / beats_per_bar;
    if (step % steps == 0) return 1.0f;
    if (per_beat > 0 && step % per_beat == 0) return 0.85f;
    return 0.7f;
}

// Steps of `pattern` over bars [from, to): calls `strike(step, beat, length_steps, c)`
// for every character that is not '-' or '.'.
template <typename Strike>
static void walk_pattern(const Song& song, int from, int to, const char* pattern, int steps, Strike strike) {
    int length = (int)std::strlen(pattern);
    int total = (to - from) * steps;
    double step_beats = (double)song.beats_per_bar / steps;
    for (int s = 0; s < total; s++) {
        char c = pattern[s % length];
        if (c == '-' || c == '.' || c == ' ') continue;
        int held = 1;
        while (s + held < total && pattern[(s + held) % length] == '-') held++;
        strike(s, bar_beat(song, from) + s * step_beats, held * step_beats, c);
    }
}

void play_bass(Song& song, Part& part, int from, int to, const char* pattern, int steps, int octave_pitch) {
    walk_pattern(song, from, to, pattern, steps, [&](int s, double beat, double length, char c) {
        const Chord& chord = chord_at(song, beat);
        int root = chord_tone(song, chord, 0, octave_pitch);
        int pitch = root;
        if (c == '3') pitch = chord_tone(song, chord, 1, octave_pitch);
        else if (c == '5') pitch = chord_tone(song, chord, 2, octave_pitch);
        else if (c == '8') pitch = root + 12;
        else if (c == '7') pitch = degree_pitch(song, chord.root - 1) - degree_pitch(song, chord.root) + root;
        part.notes.push_back(Note{beat, length * 0.92, pitch, step_velocity(s, steps, song.beats_per_bar)});
    });
}

void play_chords(Song& song, Part& part, int from, int to, const char* pattern, int steps, int low_pitch,
                 int voices) {
    walk_pattern(song, from, to, pattern, steps, [&](int, double beat, double length, char c) {
        const Chord& chord = chord_at(song, beat);
        // close position: the lowest chord tones from low_pitch up
        int placed = 0;
        for (int index = -4; placed < voices && index < 16; index++) {
            int pitch = chord_tone(song, chord, index, low_pitch - 12);
            if (pitch < low_pitch) continue;
            part.notes.push_back(Note{beat, length * 0.95, pitch, c == 'X' ? 1.0f : 0.8f});
            placed++;
        }
    });
}

void play_arpeggio(Song& song, Part& part, int from, int to, const char* pattern, int steps, int octave_pitch,
                   double ring_beats) {
    walk_pattern(song, from, to, pattern, steps, [&](int s, double beat, double length, char c) {
        if (c < '0' || c > '9') return;
        const Chord& chord = chord_at(song, beat);
        int pitch = chord_tone(song, chord, c - '0', octave_pitch);
        part.notes.push_back(Note{beat, std::max(length, ring_beats), pitch, step_velocity(s, steps, song.beats_per_bar)});
    });
}

void play_drum(Song& song, Part& part, int from, int to, const char* pattern, int steps, int pitch) {
    walk_pattern(song, from, to, pattern, steps, [&](int, double beat, double length, char c) {
        float velocity = 0.0f;
        int note = pitch;
        if (c == 'X') velocity = 1.0f;
        else if (c == 'x') velocity = 0.75f;
        else if (c == 'o') velocity = 0.45f;
        else if (c >= '1' && c <= '4') {
            // toms, high to low
            velocity = 0.8f;
            note = pitch - 4 * (c - '1');
        } else if (c == 'R' || c == 'r') {
            // timpani on the chord's root
            velocity = c == 'R' ? 1.0f : 0.7f;
            note = root_in_octave(song, chord_at(song, beat), pitch - 6);
        }
        if (velocity > 0.0f) part.notes.push_back(Note{beat, length, note, velocity});
    });
}

void play_octave_above(const Song& song, Part& target, const Part& source, int from, int to) {
    for (const Note& n : source.notes)
        if (n.beat >= bar_beat(song, from) && n.beat < bar_beat(song, to))
            target.notes.push_back(Note{n.beat, n.length, n.pitch + 12, n.velocity});
}

// Melodies.

struct Motif {
    bool made;
    std::vector<int> onsets, holds;  // in steps
    std::vector<int> contour;        // scale degrees above the bar's chord root
};

static int weighted_step(Noise& rng) {
    // mostly steps, some skips, the odd leap
    static const int DELTAS[] = {-3, -2, -2, -1, -1, -1, -1, -1, 0, 1, 1, 1, 1, 1, 2, 2, 3, 4};
    return DELTAS[noise_below(rng, (int)(sizeof DELTAS / sizeof DELTAS[0]))];
}

static void make_rhythm(Motif& m, const char* rhythm) {
    int length = (int)std::strlen(rhythm);
    for (int s = 0; s < length; s++) {
        if (rhythm[s] != 'x') continue;
        int hold = 1;
        while (s + hold < length && rhythm[s + hold] == '-') hold++;
        m.onsets.push_back(s);
        m.holds.push_back(hold);
    }
}

static void make_contour(Motif& m, Noise& rng, size_t keep, bool cadence) {
    static const int CHORD_OFFSETS[] = {0, 2, 4, 7};
    m.contour.resize(keep);
    while (m.contour.size() < m.onsets.size()) {
        size_t n = m.contour.size();
        int next = n == 0 ? CHORD_OFFSETS[noise_below(rng, 4)] : m.contour.back() + weighted_step(rng);
        // a third strike of the same note in a row stalls the line: step away
        if (n >= 2 && next == m.contour[n - 1] && next == m.contour[n - 2]) next += noise_below(rng, 2) ? 1 : -1;
        m.contour.push_back(std::clamp(next, -2, 7));
    }
    // a phrase comes home on the root, third or octave of its chord
    if (cadence) {
        size_t n = m.contour.size();
        int& last = m.contour.back();
        last = last < 1 ? 0 : last < 3 ? 2 : last < 6 ? 4 : 7;
        if (n >= 3 && last == m.contour[n - 2] && last == m.contour[n - 3]) last = last == 0 ? 2 : last - 2;
    }
}

// The nearest pitch to `pitch` that is a tone of the chord.
static int snap_to_chord(const Song& song, const Chord& chord, int pitch) {
    for (int d = 0; d < 7; d++) {
        if (in_chord(song, chord, pitch + d)) return pitch + d;
        if (in_chord(song, chord, pitch - d)) return pitch - d;
    }
    return pitch;
}

void play_melody(Song& song, Part& part, int from, const char* form, const MelodyStyle& style) {
    Motif motifs[26] = {};
    Noise rng = noise_seeded(style.seed);
    int previous = (style.low_pitch + style.high_pitch) / 2;
    double step_beats = (double)song.beats_per_bar / style.steps;
    int bar = from;
    for (const char* c = form; *c; c++) {
        if (*c == ' ') continue;
        bool cadence = c[1] == ' ' || c[1] == '\0';
        int letter = std::toupper((unsigned char)*c) - 'A';
        if (letter < 0 || letter >= 26) {
            bar++;
            continue;
        }
        Motif& motif = motifs[letter];
        if (!motif.made) {
            const char* rhythm = cadence ? style.cadences[noise_below(rng, style.cadence_count)]
                                         : style.rhythms[noise_below(rng, style.rhythm_count)];
            make_rhythm(motif, rhythm);
            make_contour(motif, rng, 0, cadence);
            motif.made = true;
        }
        Motif played = motif;
        // a small letter answers its capital: same rhythm and opening, a new ending
        if (std::islower((unsigned char)*c)) {
            Noise variation = noise_seeded(style.seed * 31u + (uint32_t)bar);
            make_contour(played, variation, (played.contour.size() + 1) / 2, cadence);
        }
        double start = bar_beat(song, bar);
        const Chord& anchor = chord_at(song, start);
        // place the motif in the octave that starts nearest the last note, then
        // move it whole if it would leave the range: wrapping single notes leaps
        int base = degree_pitch(song, anchor.root + played.contour[0]);
        int shift = 0;
        while (base + shift < previous - 6) shift += 12;
        while (base + shift > previous + 6) shift -= 12;
        auto [lowest, highest] = std::minmax_element(played.contour.begin(), played.contour.end());
        int span_low = degree_pitch(song, anchor.root + *lowest), span_high = degree_pitch(song, anchor.root + *highest);
        if (span_high + shift > style.high_pitch && span_low + shift - 12 >= style.low_pitch) shift -= 12;
        if (span_low + shift < style.low_pitch && span_high + shift + 12 <= style.high_pitch) shift += 12;
        for (size_t n = 0; n < played.onsets.size(); n++) {
            double beat = start + played.onsets[n] * step_beats;
            const Chord& chord = chord_at(song, beat);
            int degree = anchor.root + played.contour[n];
            int pitch = degree_pitch(song, degree) + shift;
            // over a raised chord the scale's third of it is raised too
            if (chord.raised && ((degree - chord.root - 2) % 7 + 7) % 7 == 0) pitch += 1;
            bool strong = played.onsets[n] == 0 || (song.beats_per_bar == 4 && played.onsets[n] == style.steps / 2);
            if (strong || (cadence && n + 1 == played.onsets.size())) pitch = snap_to_chord(song, chord, pitch);
            while (pitch > style.high_pitch) pitch -= 12;
            while (pitch < style.low_pitch) pitch += 12;
            float velocity = (strong ? 0.95f : 0.8f) + 0.08f * noise_unit(rng);
            part.notes.push_back(Note{beat, played.holds[n] * step_beats * style.legato, pitch, velocity});
            previous = pitch;
        }
        bar++;
    }
}
