// SPDX-License-Identifier: GPL-3.0-or-later
// The program: start-up, the frame loop and shutdown. Both executables call it.
#pragma once

int game_main();   // 0 after a normal end, -1 when the platform fails to start
// The same in its three parts, for a system that calls each frame from outside
// (a browser's per-frame callback) rather than running the loop: game_begin
// starts the platform (0, or -1 when it fails), game_run_frame runs one pass
// of the loop (false once the game has ended: the window closed, Quit, a
// failed keyboard), game_finish closes the platform.
int game_begin();
bool game_run_frame();
void game_finish();

// File loads look into data.dat first. game_main does it; whatever reads the
// data set before the game starts (online play hashes it) does it first.
void switch_on_data_archive();

// The part of a frame that only the game's state decides, once key_state
// holds the frame's keys: the held counts, the counters and the scene steps.
// An online game runs it for frames it runs again, with drawing off.
void step_frame();

// Called by the off-screen runner once a frame, after the scene steps and
// before the frame is presented (the state trace hangs here). May be null.
extern void (*after_frame_hook)();

// Called once a frame right after the keyboard is read, before anything looks
// at the keys: a record writes them down, a replay puts its own in their place.
// False ends the run as a failed keyboard read does. May be null.
extern bool (*keys_read_hook)(unsigned char* keys);

// Called once the platform is up (the window is open), before the first frame.
// May be null.
extern void (*game_started_hook)();

// When set, a whole pass of the loop is this (an online game, or the replay of
// one): it reads the keyboard, runs the frames it decides on and presents.
// False ends the loop. May be null.
extern bool (*frame_pass_hook)();

// Draws over every frame just before it is presented (what an online game
// says about the other machines). May be null.
extern void (*frame_overlay_hook)();

// Work that reaches outside the game (a file). Offline it happens at once;
// an online game holds it until the frame that asked for it is certain.
extern void (*defer_hook)(void (*action)(int), int value);
void when_confirmed(void (*action)(int), int value);
