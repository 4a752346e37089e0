// The program: start-up, the frame loop and shutdown. Both executables call it.
#pragma once

int game_main();   // 0 after a normal end, -1 when the platform fails to start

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
