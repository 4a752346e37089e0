// placeholder until the compositor lands
#include "platform/platform.h"
#include "platform/screen.h"
#include <cstring>
uint32_t screen_pixels[SCREEN_WIDTH * SCREEN_HEIGHT];
void clear_screen() { memset(screen_pixels, 0, sizeof screen_pixels); }
void set_draw_blend(int, int) {}
void set_draw_bright(int, int, int) {}
void draw_picture(int, int, int, int) {}
void draw_picture_rotated(int, int, int, int, double, double, int, int, int) {}
void picture_size(int, int* w, int* h) { *w = 0; *h = 0; }
int load_picture(const char*, int) { return -1; }
int load_picture_sheet(const char*, int count, int, int, int, int, int* handles, int) {
    for (int i = 0; i < count; i++) handles[i] = -1;
    return -1;
}
