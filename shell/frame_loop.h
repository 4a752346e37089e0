// The program: start-up, the frame loop and shutdown. Both executables call it.
#pragma once

int game_main();   // 0 after a normal end, -1 when the platform fails to start

// Called by the off-screen runner once a frame, after the scene steps and
// before the frame is presented (the state trace hangs here). May be null.
extern void (*after_frame_hook)();
