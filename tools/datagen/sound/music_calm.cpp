// The calm pieces: the title theme, the story pages and the ending.
#include "shell/assets.h"
#include "tools/datagen/sound/music.h"

// MIDI pitches used as anchors below.
constexpr int D2 = 38, D4 = 62, E_FLAT2 = 39, E_FLAT3 = 51, F2 = 41, F3 = 53;

// Music 0. D major, four beats to the bar; the intro is eight bars, so the loop
// position sets the tempo (about 114 beats a minute). Pad and harp open; the
// flute hints at the theme, then the body states it twice around a brighter
// middle phrase.
Song compose_title() {
    Song song = song_start(MUSIC_LOOP_MS[0], 4, 8, 16, D4, MAJOR_SCALE);
    set_chords(song, 0, "I IV vi V I V vi IV");
    set_chords(song, 8, "I V vi IV I V ii V IV V iii vi IV V I-vi ii-V");
    const int end = 24;

    Part& pad = add_part(song, WARM_PAD, 0.2f, 0.0f, 0.5f);
    play_chords(song, pad, 0, end, "x---------------", 16, 57, 3);

    Part& harp = add_part(song, HARP, 0.32f, -0.35f, 0.45f);
    play_arpeggio(song, harp, 0, end, "01234321", 8, 62, 1.5);

    Part& bass = add_part(song, SOFT_BASS, 0.36f, 0.0f, 0.15f);
    play_bass(song, bass, 4, end, "1-------5---8---", 16, D2);

    static const char* const rhythms[] = {"x-------x---x---", "x---x---x-------", "x-----x-x---x---",
                                          "x---x-x-x---x---", "x-----x-----x---"};
    static const char* const cadences[] = {"x---x---x-------", "x-------x-------", "x-----x-x-------"};
    MelodyStyle theme{rhythms, 5, cadences, 3, 16, 69, 86, 0.9f, 1001};
    Part& flute = add_part(song, FLUTE, 0.42f, 0.15f, 0.4f);
    play_melody(song, flute, 0, "....ABAC ABAC ABaD EFEG ABaD", theme);

    // the music box doubles the theme an octave up in the middle phrase
    Part& chime = add_part(song, MUSIC_BOX, 0.18f, 0.4f, 0.5f);
    play_octave_above(song, chime, flute, 16, 20);

    Part& shaker = add_part(song, SHAKER, 0.3f, 0.3f, 0.2f);
    play_drum(song, shaker, 8, end, "..x...x...x...xo", 16, 0);
    Part& kick = add_part(song, KICK, 0.35f, 0.0f, 0.05f);
    play_drum(song, kick, 16, end, "x.......x.......", 16, 0);
    return song;
}

// Music 4. F major in three, slow (about 75 beats a minute); a harp and a
// flute tell the story over soft strings. The intro is two bars of harp.
Song compose_story() {
    Song song = song_start(MUSIC_LOOP_MS[4], 3, 2, 16, F3 + 12, MAJOR_SCALE);
    set_chords(song, 0, "I V");
    set_chords(song, 2, "I V vi iii IV I ii V IV V iii vi ii V I V");
    const int end = 18;

    Part& harp = add_part(song, HARP, 0.38f, -0.3f, 0.5f);
    play_arpeggio(song, harp, 0, end, "012321", 6, F3, 2.0);

    Part& strings = add_part(song, STRINGS, 0.2f, 0.2f, 0.6f);
    play_chords(song, strings, 2, end, "x-----------", 12, 57, 3);

    Part& bass = add_part(song, SOFT_BASS, 0.4f, 0.0f, 0.2f);
    play_bass(song, bass, 2, end, "1-------5---", 12, F2);

    static const char* const rhythms[] = {"x-------x---", "x---x---x---", "x-----x-x---", "x-------x-x-"};
    static const char* const cadences[] = {"x-----------", "x-------x---"};
    MelodyStyle tale{rhythms, 4, cadences, 2, 12, 69, 84, 0.92f, 4004};
    Part& flute = add_part(song, FLUTE, 0.4f, 0.1f, 0.5f);
    play_melody(song, flute, 0, ".. ABAC ABaD EFEG ABaD", tale);
    return song;
}

// Music 5. E flat major, a slow four (68 beats a minute). Piano and strings
// under a singing flute; the music box joins for the closing phrase.
Song compose_ending() {
    Song song = song_start(MUSIC_LOOP_MS[5], 4, 2, 12, E_FLAT3 + 12, MAJOR_SCALE);
    set_chords(song, 0, "I-IV V");
    set_chords(song, 2, "I V vi iii IV I ii V IV V I-vi ii-V");
    const int end = 14;

    Part& piano = add_part(song, ELECTRIC_PIANO, 0.3f, -0.25f, 0.4f);
    play_arpeggio(song, piano, 0, end, "01232123", 8, E_FLAT3, 1.0);

    Part& strings = add_part(song, STRINGS, 0.16f, 0.25f, 0.6f);
    play_chords(song, strings, 2, end, "x---------------", 16, 55, 4);

    Part& bass = add_part(song, SOFT_BASS, 0.35f, 0.0f, 0.2f);
    play_bass(song, bass, 0, end, "1-------5-------", 16, E_FLAT2);

    static const char* const rhythms[] = {"x-------x---x---", "x---x---x-------", "x-----x-x-------",
                                          "x---x---x---x---"};
    static const char* const cadences[] = {"x---------------", "x-------x-------"};
    MelodyStyle song_line{rhythms, 4, cadences, 2, 16, 67, 84, 0.94f, 5005};
    Part& flute = add_part(song, FLUTE, 0.42f, 0.1f, 0.45f);
    play_melody(song, flute, 0, ".. ABAC ABaD EFaD", song_line);

    Part& chime = add_part(song, MUSIC_BOX, 0.1f, 0.4f, 0.5f);
    play_octave_above(song, chime, flute, 10, end);

    Part& kick = add_part(song, KICK, 0.28f, 0.0f, 0.05f);
    play_drum(song, kick, 6, end, "x.......x.......", 16, 0);
    Part& shaker = add_part(song, SHAKER, 0.25f, 0.3f, 0.2f);
    play_drum(song, shaker, 6, end, "....x.......x...", 16, 0);
    return song;
}
