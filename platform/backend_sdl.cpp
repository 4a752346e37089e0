// placeholder until the window back-end lands
#include "platform/backend.h"
#include "shell/frame_loop.h"
int backend_open(const WindowRequest&) { return -1; }
void backend_close() {}
int backend_poll() { return -1; }
int backend_read_keys(unsigned char*) { return -1; }
void backend_present(const uint32_t*) {}
void backend_lock_audio() {}
void backend_unlock_audio() {}
int main() { return game_main(); }
