// SPDX-License-Identifier: GPL-3.0-or-later
// The battle pieces: a light first stage, a tenser second and the final battle.
// A story chapter lasts minutes, so each loop body runs well over a minute:
// the theme, a second section in another key area with another lead and
// another groove, and the theme again to lead back into the loop.
#include "shell/assets.h"
#include "tools/datagen/sound/music.h"
#include <string>

constexpr int D2 = 38, D4 = 62, E2 = 40, E4 = 64, G2 = 43, G4 = 67;

// A single accent every `bars` bars: cymbals marking the phrases.
static std::string accent_every(int bars) { return "X" + std::string((size_t)bars * 16 - 1, '.'); }

// One bar of drums for every kit piece; a plan letter picks the column.
struct Kit {
    const char* kick;
    const char* snare;
    const char* hat;
    const char* toms;
};

// The battle kit: `plan` has a letter a bar (' ' ignored, '.' a silent bar)
// naming the kit pattern from `from` on; a crash marks every `crash_every`
// bars from `crash_from` to `end`.
template <size_t KITS>
static void play_battle_drums(Song& song, int from, const char* plan, const Kit (&kits)[KITS], int crash_from,
                              int crash_every, int end) {
    Part& kick = add_part(song, KICK, 0.5f, 0.0f, 0.05f);
    Part& snare = add_part(song, SNARE, 0.8f, 0.05f, 0.22f);
    Part& hat = add_part(song, CLOSED_HAT, 0.28f, -0.3f, 0.1f);
    Part& toms = add_part(song, TOM, 0.55f, 0.2f, 0.22f);
    int bar = from;
    for (const char* c = plan; *c; c++) {
        if (*c == ' ') continue;
        size_t k = (size_t)(*c - 'a');
        if (*c >= 'a' && k < KITS) {
            play_drum(song, kick, bar, bar + 1, kits[k].kick, 16, 50);
            play_drum(song, snare, bar, bar + 1, kits[k].snare, 16, 50);
            play_drum(song, hat, bar, bar + 1, kits[k].hat, 16, 50);
            play_drum(song, toms, bar, bar + 1, kits[k].toms, 16, 50);
        }
        bar++;
    }
    Part& crash = add_part(song, CRASH, 0.3f, 0.25f, 0.32f);
    play_drum(song, crash, crash_from, end, accent_every(crash_every).c_str(), 16, 0);
}

// Music 1. G major, fast (about 167 beats a minute): octave-jumping bass,
// off-beat piano and a chirpy square lead. A two-bar drum intro. The second
// section drops to E minor at half time: staccato strings, a flute tune and
// toms, building back into the theme.
Song compose_stage_one() {
    Song song = song_start(MUSIC_LOOP_MS[1], 4, 2, 56, G4, MAJOR_SCALE);
    set_chords(song, 0, "I V");
    set_chords(song, 2, "I IV V I vi ii V I I IV V I vi ii V V IV V iii vi IV V I-vi ii-V");
    set_chords(song, 26, "vi IV I V vi IV ii V vi IV I V ii IV V V");
    set_chords(song, 42, "I IV V I vi ii V I IV V iii vi IV V I-vi ii-V");
    const int end = 58;

    Part& bass = add_part(song, BOUNCY_BASS, 0.45f, 0.0f, 0.1f);
    play_bass(song, bass, 1, 26, "1.8.1.8.5.8.1.8.", 16, G2);
    play_bass(song, bass, 26, 38, "1-----1-5-------", 16, G2);
    play_bass(song, bass, 38, end, "1.8.1.8.5.8.1.8.", 16, G2);

    Part& piano = add_part(song, ELECTRIC_PIANO, 0.26f, 0.3f, 0.25f);
    play_chords(song, piano, 2, 26, "..x...x...x...x.", 16, 59, 3);
    play_chords(song, piano, 42, end, "..x...x...x...x.", 16, 59, 3);
    Part& stabs = add_part(song, STACCATO_STRINGS, 0.2f, 0.3f, 0.3f);
    play_chords(song, stabs, 26, 42, "x..x..x.........", 16, 57, 3);

    static const char* const rhythms[] = {"x.x.x.x.x---x.x.", "x---x.x.x.x.x---", "x.x.x---x.x.x---",
                                          "x--x--x-x---x.x.", "x.xxx.x.x---x---"};
    static const char* const cadences[] = {"x.x.x---x-------", "x---x---x-------"};
    MelodyStyle tune{rhythms, 5, cadences, 2, 16, 67, 86, 0.8f, 1101};
    Part& lead = add_part(song, SQUARE_LEAD, 0.2f, -0.15f, 0.25f);
    play_melody(song, lead, 0, ".. ABAC ABAD EBaD ABaD FGFH FGaD ................ ABaD EBaD FGFH FGaD", tune);

    static const char* const b_rhythms[] = {"x-------x---x---", "x---x---x-x-x---", "x-----x-x-------"};
    static const char* const b_cadences[] = {"x---x---x-------", "x---------------"};
    MelodyStyle b_tune{b_rhythms, 3, b_cadences, 2, 16, 64, 83, 0.9f, 1117};
    Part& flute = add_part(song, FLUTE, 0.36f, 0.15f, 0.35f);
    play_melody(song, flute, 26, "JKJL JKjM NONL JKjM", b_tune);

    Part& bells = add_part(song, MUSIC_BOX, 0.12f, 0.45f, 0.35f);
    play_arpeggio(song, bells, 18, 26, "0.1.2.3.2.1.0.2.", 16, 79, 0.5);
    play_arpeggio(song, bells, 50, end, "0.1.2.3.2.1.0.2.", 16, 79, 0.5);

    static const Kit kits[] = {
        {"x.......x.x.....", "....x.......x...", "x.o.x.o.x.o.x.o.", "................"},  // a: groove
        {"x.......x.x.....", "....x...x.x.XxXx", "x.o.x.o.x.......", "................"},  // b: fill
        {"x...............", "..........x.x.xx", "x.x.x.x.........", "........1.2.3..."},  // c: intro fill
        {"x.......x.......", "................", "x.o.x.o.x.o.x.o.", "................"},  // d: intro groove
        {"x...............", "........x.......", "x...x...x...x...", "..............3."},  // e: half time
        {"x.......x.......", "........x...x...", "x.x.x.x.x.x.x.x.", "1...2...3...3.3."},  // f: build
    };
    play_battle_drums(song, 0, "dc aaaaaaab aaaaaaab aaaaaaab eeeeeee. eeeeeeff aaaaaaab aaaaaaab", kits, 2, 8, end);
    return song;
}

// Music 2. E minor at 150 beats a minute: a galloping bass, syncopated short
// strings, a saw lead and brass stabs. The ten-bar intro builds layer by layer.
// The second section breaks into G major: brass sings a broad tune over
// tom-heavy drums and long strings, then the minor theme returns.
Song compose_stage_two() {
    Song song = song_start(MUSIC_LOOP_MS[2], 4, 10, 48, E4, MINOR_SCALE);
    set_chords(song, 0, "i i VI VII i i VI VII iv V+");
    set_chords(song, 10, "i VI VII i i VI iv V+ VI VII i i iv V+ i-VI VII-V+");
    set_chords(song, 26, "III VII VI III iv VII III V+ III VII VI III VI VII iv V+");
    set_chords(song, 42, "i VI VII i i VI iv V+ VI VII i i iv V+ i-VI VII-V+");
    const int end = 58;

    Part& bass = add_part(song, DRIVING_BASS, 0.36f, 0.0f, 0.05f);
    play_bass(song, bass, 0, 26, "1.11.11.1.11.81.", 16, E2);
    play_bass(song, bass, 26, 42, "1.......1.5.8...", 16, E2);
    play_bass(song, bass, 42, end, "1.11.11.1.11.81.", 16, E2);

    Part& strings = add_part(song, STRINGS, 0.17f, -0.2f, 0.45f);
    play_chords(song, strings, 2, end, "x-------x-------", 16, 52, 3);

    Part& stabs = add_part(song, STACCATO_STRINGS, 0.22f, 0.35f, 0.3f);
    play_chords(song, stabs, 6, 26, "x..x..x...x..x..", 16, 64, 3);
    play_chords(song, stabs, 42, end, "x..x..x...x..x..", 16, 64, 3);

    static const char* const rhythms[] = {"x---x-x-x---x---", "x-x-x---x-x-x---", "x--x--x-x-x-x---",
                                          "x-----x-x-x-x-x-"};
    static const char* const cadences[] = {"x---x---x-------", "x--x--x-x-------"};
    MelodyStyle tune{rhythms, 4, cadences, 2, 16, 64, 83, 0.85f, 2202};
    Part& lead = add_part(song, SAW_LEAD, 0.25f, -0.1f, 0.3f);
    play_melody(song, lead, 0, "..........ABAC ABaD EFEC EFeD ................ ABAC ABaD EFEC EFeD", tune);

    static const char* const b_rhythms[] = {"x-------x---x---", "x-----x-x-------", "x---x---x---x---"};
    static const char* const b_cadences[] = {"x---------------", "x-------x-------"};
    MelodyStyle anthem{b_rhythms, 3, b_cadences, 2, 16, 60, 79, 0.92f, 2219};
    Part& horn = add_part(song, BRASS, 0.27f, 0.1f, 0.35f);
    play_melody(song, horn, 26, "HIHJ HIhK LMLJ HIhK", anthem);

    Part& brass = add_part(song, BRASS, 0.18f, 0.2f, 0.35f);
    play_chords(song, brass, 18, 26, "X.......X..X....", 16, 55, 3);
    play_chords(song, brass, 50, end, "X.......X..X....", 16, 55, 3);

    static const Kit kits[] = {
        {"x..x..x.x..x..x.", "....x.......x...", "xoxoxoxoxoxoxoxo", "................"},  // a: groove
        {"x..x..x.x.......", "....x.......x...", "xoxoxoxox.......", "........1.2.3.3."},  // b: fill
        {"x.......x.......", "................", "x.x.x.x.x.x.x.x.", "................"},  // c: intro beat
        {"x.......x.......", "........x.x.XxXx", "x.x.x.x.........", "................"},  // d: intro build
        {"x.......x.......", "....x.......x...", "x...x...x...x...", "..1...2...3...4."},  // e: toms
        {"x.......x.x.....", "....x...x.x.XxXx", "x.x.x.x.x.......", "1.1.2.2.3.3.4.4."},  // f: roll back
    };
    play_battle_drums(song, 0, "..cccccccd aaaaaaab aaaaaaab eeeeeeeb eeeeeeef aaaaaaab aaaaaaab", kits, 10, 8, end);
    return song;
}

// Music 3. D minor at about 135 beats a minute. A sixteen-bar intro grows from
// choir and timpani through an ostinato to the full band; the body sets a brass
// theme over pounding drums. The second section is the eclipse: the band
// falls away to choir, timpani and a heartbeat kick in B flat, a high saw
// line keening over them, until the drums build back into the theme.
Song compose_final_battle() {
    Song song = song_start(MUSIC_LOOP_MS[3], 4, 16, 48, D4, MINOR_SCALE);
    set_chords(song, 0, "i i VI VI iv iv V+ V+ i VII VI V+ i VII VI V+");
    set_chords(song, 16, "i VI III VII i VI iv V+ VI VII i i iv V+ i V+ VI VII III VI iv V+ VI-VII V+");
    set_chords(song, 40, "VI VI III III VI VI VII VII iv iv i i VI VII V+ V+");
    set_chords(song, 56, "i VI III VII iv V+ VI-VII V+");
    const int end = 64;

    Part& choir = add_part(song, DARK_CHOIR, 0.2f, -0.15f, 0.55f);
    play_chords(song, choir, 0, end, "x---------------", 16, 50, 4);

    Part& timpani = add_part(song, TIMPANI, 0.25f, 0.1f, 0.35f);
    play_drum(song, timpani, 0, 12, "R...........r.r.", 16, 45);
    play_drum(song, timpani, 12, 40, "R.......r.r.R...", 16, 45);
    play_drum(song, timpani, 40, 52, "R.......r.......", 16, 45);
    play_drum(song, timpani, 52, end, "R.......r.r.R...", 16, 45);

    Part& ostinato = add_part(song, STACCATO_STRINGS, 0.25f, 0.35f, 0.3f);
    play_arpeggio(song, ostinato, 4, 40, "0.1.2.1.0.1.2.1.", 16, D4, 0.0);
    play_arpeggio(song, ostinato, 48, end, "0.1.2.1.0.1.2.1.", 16, D4, 0.0);

    Part& bass = add_part(song, DRIVING_BASS, 0.42f, 0.0f, 0.05f);
    play_bass(song, bass, 8, 40, "1.1.1.1.1.1.1.1.", 16, D2);
    play_bass(song, bass, 40, 48, "1---------------", 16, D2);
    play_bass(song, bass, 48, end, "1.1.1.1.1.1.1.1.", 16, D2);

    Part& swells = add_part(song, BRASS, 0.14f, -0.3f, 0.45f);
    play_chords(song, swells, 8, 16, "x-------x-------", 16, 57, 3);
    play_chords(song, swells, 48, 56, "x-------x-------", 16, 57, 3);

    static const char* const rhythms[] = {"x-----x-x-------", "x---x---x-----x-", "x-------x---x---",
                                          "x-----x-x---x-x-"};
    static const char* const cadences[] = {"x---------------", "x-------x-------"};
    MelodyStyle theme{rhythms, 4, cadences, 2, 16, 62, 81, 0.92f, 3303};
    Part& lead = add_part(song, BRASS, 0.3f, 0.0f, 0.35f);
    play_melody(song, lead, 16, "ABAC ABaD EFEG EFaD HIHJ ABaD ................ ABAC EFaD", theme);

    // the saw lead doubles the theme an octave up in the last phrase
    Part& high = add_part(song, SAW_LEAD, 0.08f, 0.3f, 0.35f);
    play_octave_above(song, high, lead, 32, 40);
    play_octave_above(song, high, lead, 56, end);

    static const char* const b_rhythms[] = {"x---------------", "x-------x-------", "x-----x---------"};
    static const char* const b_cadences[] = {"x---------------"};
    MelodyStyle lament{b_rhythms, 3, b_cadences, 1, 16, 69, 88, 0.96f, 3319};
    Part& keen = add_part(song, SAW_LEAD, 0.17f, -0.2f, 0.5f);
    play_melody(song, keen, 40, "KLKM KLkN", lament);

    static const Kit kits[] = {
        {"x.....x.x.......", "....X.......X...", "x.x.x.x.x.x.x.x.", "................"},  // a: groove
        {"x.....x.x.......", "....X.......XxXx", "x.x.x.x.x.......", "........1.2.3.3."},  // b: fill
        {"x.......x.......", "................", "................", "................"},  // c: heartbeat
        {"x.......x.......", "........x.x.XxXx", "x.x.x.x.........", "1.1.2.2.3.3.3.3."},  // d: build
    };
    play_battle_drums(song, 8, "cccaaaad aaaaaaab aaaaaaab aaaaaaab cccccccc aaaaaaad aaaaaaab", kits, 12, 4, end);
    return song;
}
