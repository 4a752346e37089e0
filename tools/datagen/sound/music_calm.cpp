// SPDX-License-Identifier: GPL-3.0-or-later
// The calm pieces: the title theme, the story pages and the ending. Each loop
// body runs well over a minute and has a second section in another key area
// and another colour of sound, so a long stay on one screen does not wear it.
#include "shell/assets.h"
#include "tools/datagen/sound/music.h"

// MIDI pitches used as anchors below.
constexpr int D2 = 38, D4 = 62, E_FLAT2 = 39, E_FLAT3 = 51, F2 = 41, F3 = 53;

// Music 0. D major, four beats to the bar; the intro is eight bars, so the loop
// position sets the tempo (about 114 beats a minute). Pad and harp open; the
// flute hints at the theme, then the body states it twice around a brighter
// middle phrase. The second section turns to B minor: strings and an electric
// piano sing a new tune over a slower harp while the flute rests; the theme
// comes back to close the loop.
Song compose_title() {
    Song song = song_start(MUSIC_LOOP_MS[0], 4, 8, 40, D4, MAJOR_SCALE);
    set_chords(song, 0, "I IV vi V I V vi IV");
    set_chords(song, 8, "I V vi IV I V ii V IV V iii vi IV V I-vi ii-V");
    set_chords(song, 24, "vi iii IV I vi iii ii V vi IV I V vi ii IV V");
    set_chords(song, 40, "I V vi IV I V I-vi ii-V");
    const int end = 48;

    Part& pad = add_part(song, WARM_PAD, 0.2f, 0.0f, 0.5f);
    play_chords(song, pad, 0, 24, "x---------------", 16, 57, 3);
    play_chords(song, pad, 40, end, "x---------------", 16, 57, 3);
    Part& strings = add_part(song, STRINGS, 0.2f, -0.2f, 0.55f);
    play_chords(song, strings, 24, 40, "x-------x-------", 16, 54, 4);

    Part& harp = add_part(song, HARP, 0.32f, -0.35f, 0.45f);
    play_arpeggio(song, harp, 0, 24, "01234321", 8, 62, 1.5);
    play_arpeggio(song, harp, 24, 40, "0-2-4-2-", 8, 55, 2.0);
    play_arpeggio(song, harp, 40, end, "01234321", 8, 62, 1.5);

    Part& bass = add_part(song, SOFT_BASS, 0.36f, 0.0f, 0.15f);
    play_bass(song, bass, 4, 24, "1-------5---8---", 16, D2);
    play_bass(song, bass, 24, 40, "1---------------", 16, D2);
    play_bass(song, bass, 40, end, "1-------5---8---", 16, D2);

    static const char* const rhythms[] = {"x-------x---x---", "x---x---x-------", "x-----x-x---x---",
                                          "x---x-x-x---x---", "x-----x-----x---"};
    static const char* const cadences[] = {"x---x---x-------", "x-------x-------", "x-----x-x-------"};
    MelodyStyle theme{rhythms, 5, cadences, 3, 16, 69, 86, 0.9f, 1001};
    Part& flute = add_part(song, FLUTE, 0.42f, 0.15f, 0.4f);
    play_melody(song, flute, 0, "....ABAC ABAC ABaD EFEG ABaD ................ ABaD EFaD", theme);

    // the music box doubles the theme an octave up in the middle phrase
    Part& chime = add_part(song, MUSIC_BOX, 0.18f, 0.4f, 0.5f);
    play_octave_above(song, chime, flute, 16, 20);

    static const char* const b_rhythms[] = {"x-----x-x-x-x---", "x.x.x---x-------", "x---x-x-x---x.x.",
                                            "x-x-x-x-x-------"};
    static const char* const b_cadences[] = {"x-------x-------", "x-----------x---"};
    MelodyStyle song_line{b_rhythms, 4, b_cadences, 2, 16, 62, 81, 0.85f, 1019};
    Part& keys = add_part(song, ELECTRIC_PIANO, 0.42f, 0.2f, 0.45f);
    play_melody(song, keys, 24, "HIHJ HIhK LMLJ HIhK", song_line);

    Part& shaker = add_part(song, SHAKER, 0.3f, 0.3f, 0.2f);
    play_drum(song, shaker, 8, 24, "..x...x...x...xo", 16, 0);
    play_drum(song, shaker, 40, end, "..x...x...x...xo", 16, 0);
    Part& kick = add_part(song, KICK, 0.35f, 0.0f, 0.05f);
    play_drum(song, kick, 16, 24, "x.......x.......", 16, 0);
    play_drum(song, kick, 32, 40, "x...............", 16, 0);
    play_drum(song, kick, 40, end, "x.......x.......", 16, 0);
    return song;
}

// Music 4. F major in three, slow (about 75 beats a minute); a harp and a
// flute tell the story over soft strings. The intro is two bars of harp. The
// second section darkens to D minor: low strings carry the tale, the harp
// plucks single notes, a music box answers; then the flute's tale returns.
Song compose_story() {
    Song song = song_start(MUSIC_LOOP_MS[4], 3, 2, 32, F3 + 12, MAJOR_SCALE);
    set_chords(song, 0, "I V");
    set_chords(song, 2, "I V vi iii IV I ii V IV V iii vi ii V I V");
    set_chords(song, 18, "vi iii IV vi vi iii ii V vi IV I V vi ii V I-V");
    const int end = 34;

    Part& harp = add_part(song, HARP, 0.38f, -0.3f, 0.5f);
    play_arpeggio(song, harp, 0, 18, "012321", 6, F3, 2.0);
    play_arpeggio(song, harp, 18, end, "0-2-4-", 6, F3 - 12, 2.5);

    Part& strings = add_part(song, STRINGS, 0.2f, 0.2f, 0.6f);
    play_chords(song, strings, 2, end, "x-----------", 12, 57, 3);

    Part& bass = add_part(song, SOFT_BASS, 0.4f, 0.0f, 0.2f);
    play_bass(song, bass, 2, 18, "1-------5---", 12, F2);
    play_bass(song, bass, 18, end, "1-----------", 12, F2);

    static const char* const rhythms[] = {"x-------x---", "x---x---x---", "x-----x-x---", "x-------x-x-"};
    static const char* const cadences[] = {"x-----------", "x-------x---"};
    MelodyStyle tale{rhythms, 4, cadences, 2, 12, 69, 84, 0.92f, 4004};
    Part& flute = add_part(song, FLUTE, 0.4f, 0.1f, 0.5f);
    play_melody(song, flute, 0, ".. ABAC ABaD EFEG ABaD", tale);

    static const char* const low_rhythms[] = {"x-----------", "x-------x---", "x---x---x---"};
    static const char* const low_cadences[] = {"x-----------"};
    MelodyStyle low_tale{low_rhythms, 3, low_cadences, 1, 12, 55, 72, 0.95f, 4021};
    Part& cello = add_part(song, STRINGS, 0.38f, -0.1f, 0.5f);
    play_melody(song, cello, 18, "HIHJ HIhK LMLK HIhK", low_tale);
    Part& chime = add_part(song, MUSIC_BOX, 0.12f, 0.4f, 0.55f);
    play_arpeggio(song, chime, 26, end, "..4.2.", 6, 77, 1.0);   // a music box answers in the second half
    return song;
}

// Music 5. E flat major, a slow four (68 beats a minute). Piano and strings
// under a singing flute; the music box joins for the closing phrase. The
// second section rises to A flat: a hymn of strings and soft drums, the piano
// in broken chords, before the flute's last phrase brings the loop home.
Song compose_ending() {
    Song song = song_start(MUSIC_LOOP_MS[5], 4, 2, 24, E_FLAT3 + 12, MAJOR_SCALE);
    set_chords(song, 0, "I-IV V");
    set_chords(song, 2, "I V vi iii IV I ii V IV V I-vi ii-V");
    set_chords(song, 14, "IV V iii vi IV I ii V");
    set_chords(song, 22, "I IV I-vi ii-V");
    const int end = 26;

    Part& piano = add_part(song, ELECTRIC_PIANO, 0.3f, -0.25f, 0.4f);
    play_arpeggio(song, piano, 0, 14, "01232123", 8, E_FLAT3, 1.0);
    play_arpeggio(song, piano, 14, 22, "0-2-1-3-", 8, E_FLAT3, 1.5);
    play_arpeggio(song, piano, 22, end, "01232123", 8, E_FLAT3, 1.0);

    Part& strings = add_part(song, STRINGS, 0.16f, 0.25f, 0.6f);
    play_chords(song, strings, 2, end, "x---------------", 16, 55, 4);
    Part& hymn = add_part(song, STRINGS, 0.24f, -0.3f, 0.6f);
    play_chords(song, hymn, 14, 22, "x-------x-------", 16, 67, 3);

    Part& bass = add_part(song, SOFT_BASS, 0.35f, 0.0f, 0.2f);
    play_bass(song, bass, 0, end, "1-------5-------", 16, E_FLAT2);

    static const char* const rhythms[] = {"x-------x---x---", "x---x---x-------", "x-----x-x-------",
                                          "x---x---x---x---"};
    static const char* const cadences[] = {"x---------------", "x-------x-------"};
    MelodyStyle song_line{rhythms, 4, cadences, 2, 16, 67, 84, 0.94f, 5005};
    Part& flute = add_part(song, FLUTE, 0.42f, 0.1f, 0.45f);
    play_melody(song, flute, 0, ".. ABAC ABaD EFaD ........ AbaD", song_line);

    Part& chime = add_part(song, MUSIC_BOX, 0.1f, 0.4f, 0.5f);
    play_octave_above(song, chime, flute, 10, 14);
    play_octave_above(song, chime, flute, 22, end);

    Part& kick = add_part(song, KICK, 0.28f, 0.0f, 0.05f);
    play_drum(song, kick, 6, end, "x.......x.......", 16, 0);
    Part& shaker = add_part(song, SHAKER, 0.25f, 0.3f, 0.2f);
    play_drum(song, shaker, 6, 14, "....x.......x...", 16, 0);
    play_drum(song, shaker, 14, 22, "..x...x...x...x.", 16, 0);
    play_drum(song, shaker, 22, end, "....x.......x...", 16, 0);
    Part& timpani = add_part(song, TIMPANI, 0.16f, 0.1f, 0.4f);
    play_drum(song, timpani, 14, 22, "r...............", 16, 45);
    return song;
}
