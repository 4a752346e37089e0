// SPDX-License-Identifier: GPL-3.0-or-later
// The sound operations as calls that can be held back. An online game runs
// some frames more than once and some before they are certain: it takes the
// calls through the hook and decides which reach the mixer, and when.
#pragma once

enum SoundCallKind { SOUND_CALL_PLAY, SOUND_CALL_STOP, SOUND_CALL_LOOP_POSITION, SOUND_CALL_VOLUME };

struct SoundCall {
    int kind;
    int handle;
    int value;   // the play type, the loop position in ms or the volume
};

// While set, play_sound, stop_sound, set_sound_loop_position and
// set_sound_volume hand their call here instead of performing it. The list of
// sounds started in the frame (the state trace's) is kept either way.
extern void (*sound_call_hook)(const SoundCall& call);
void perform_sound_call(const SoundCall& call);

// For tests: told of every play that reaches the mixer (the sound's file stem
// and its play type), whoever asked for it. May be null.
extern void (*sound_play_hook)(const char* stem, int type);
