// SPDX-License-Identifier: GPL-3.0-or-later
// A small procedural composer. A song is a key, a metre and a chord for every
// stretch of bars; parts are filled from short pattern strings (bass, chords,
// arpeggios, drums) and from seeded motifs (melodies). Bars count from the
// start of the piece: the intro first, then the loop body.
#pragma once
#include "tools/datagen/sound/instruments.h"
#include <deque>
#include <vector>

struct Note {
    double beat;    // from the start of the piece
    double length;  // beats from the strike to the release
    int pitch;      // MIDI note number
    float velocity;
};

struct Part {
    const Instrument* instrument;
    float gain;
    float pan;     // -1 left .. 1 right
    float reverb;  // send level
    std::vector<Note> notes;
};

// A chord as scale degrees: root 0 = the tonic triad. `raised` sharpens the
// third (the major V of a minor key); `seventh` adds the seventh.
struct Chord {
    int root;
    bool raised;
    bool seventh;
};

struct ChordSpan {
    double beat;  // where it starts
    Chord chord;
};

struct Song {
    int loop_ms;        // the loop position: the intro ends exactly here
    int beats_per_bar;  // 3 or 4
    int intro_bars, body_bars;
    int tonic;          // MIDI note of the key's first degree
    const int* scale;   // seven semitone offsets
    std::vector<ChordSpan> chords;
    std::deque<Part> parts;  // a deque: parts already added stay where they are
};

constexpr int MAJOR_SCALE[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int MINOR_SCALE[7] = {0, 2, 3, 5, 7, 8, 10};

Song song_start(int loop_ms, int beats_per_bar, int intro_bars, int body_bars, int tonic, const int* scale);
// Chords for bars from `first_bar` on, one roman numeral a bar ("I vi IV V");
// "IV-V" splits a bar in two, "V+" raises the third, "ii7" adds the seventh.
void set_chords(Song& song, int first_bar, const char* numerals);
Part& add_part(Song& song, const Instrument& instrument, float gain, float pan, float reverb);

double bar_beat(const Song& song, int bar);
const Chord& chord_at(const Song& song, double beat);
// The pitch of scale degree `degree` (any integer; 7 is the tonic an octave up).
int degree_pitch(const Song& song, int degree);
// Chord tone `index` (0 root, 1 third, 2 fifth, 3 seventh or octave root, then
// the next octave) of `chord`, counted up from the root at `octave_pitch`.
int chord_tone(const Song& song, const Chord& chord, int index, int octave_pitch);

// Pattern strings: one character a step; `steps` steps to the bar.
//   bass:     '1' root, '3' third, '5' fifth, '8' root an octave up, '7' the
//             seventh below the root; '-' holds the note before; '.' rests.
//   chords:   'x' strikes the chord, 'X' strikes it hard; '-' holds; '.' rests.
//   arpeggio: '0'..'9' chord tones counted up from the root; '-' and '.' as above.
//   drums:    'X' accent, 'x' normal, 'o' soft, all at `pitch`; '1'..'4' toms
//             from `pitch` down; 'R' / 'r' (timpani) the chord's root near
//             `pitch`, hard / soft; anything else rests.
// `pattern` repeats over bars [from, to) and may span several bars.
void play_bass(Song& song, Part& part, int from, int to, const char* pattern, int steps, int octave_pitch);
void play_chords(Song& song, Part& part, int from, int to, const char* pattern, int steps, int low_pitch,
                 int voices);
void play_arpeggio(Song& song, Part& part, int from, int to, const char* pattern, int steps, int octave_pitch,
                   double ring_beats);
void play_drum(Song& song, Part& part, int from, int to, const char* pattern, int steps, int pitch);
// Doubles `source`'s notes in bars [from, to) an octave higher in `target`.
void play_octave_above(const Song& song, Part& target, const Part& source, int from, int to);

// A melody built from seeded one-bar motifs. `form` has a letter a bar, in
// phrases separated by spaces: the same capital letter repeats the same motif
// over that bar's chord, its small letter answers it with a new ending, the
// last bar of a phrase comes to rest on a cadence rhythm; '.' is a bar's rest.
struct MelodyStyle {
    const char* const* rhythms;  // one-bar rhythms in steps ('x' strike, '-' hold, '.' rest)
    int rhythm_count;
    const char* const* cadences;
    int cadence_count;
    int steps;  // steps to the bar
    int low_pitch, high_pitch;
    float legato;  // fraction of the gap to the next note a note holds
    uint32_t seed;
};
void play_melody(Song& song, Part& part, int from, const char* form, const MelodyStyle& style);

// Everything rendered: the intro (exactly up to the loop position) and the loop
// body, whose end flows into its own start. Stereo at SOUND_RATE.
struct RenderedSong {
    Samples left, right;
    int64_t loop_start;  // the sample the playback returns to
};
RenderedSong render_song(const Song& song);
