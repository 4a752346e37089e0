// SPDX-License-Identifier: GPL-3.0-or-later
// The window back-end on Win32: a window that shows the 640 x 480 frame as a
// DIB scaled to fit (4:3 kept, smooth or in whole multiples), Alt+Enter to a
// borderless full screen and back, keys by their scan codes, XInput pads,
// waveOut sound, and the 60-frames-a-second pacing the game counts on.
#include "platform/backend.h"
#include "platform/frame_place.h"
#include "platform/platform.h"
#include "platform/sound_bank.h"
#include "platform/win32/win32_parts.h"
#include "platform/windows/wide_path.h"
#include "shell/command_line.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

namespace {

constexpr int ICON_RESOURCE = 101;
constexpr DWORD WINDOWED_STYLE = WS_OVERLAPPEDWINDOW;

HWND window;
std::string window_failure;
bool window_closed;
bool sharp_pixels;
bool full_screen;
WINDOWPLACEMENT windowed_place;
const uint32_t* shown_pixels;
int frames_shown;
bool sound_on;

// Keys held now, and keys that went down since the keyboard was last read:
// a tap shorter than a frame still reaches the game as one frame down.
unsigned char keys_held[256], keys_went_down[256];
bool text_input_on;
std::string typed_text;
wchar_t high_surrogate;
constexpr size_t MOST_TYPED_BYTES = 1024;

// the smooth picture, scaled here: GDI's own stretching is blocky upwards
std::vector<uint32_t> scaled;

BITMAPINFO frame_info(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;   // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Bilinear scaling of the frame to w x h, in 16.16 fixed point with pixel
// centres matched.
void scale_smoothly(const uint32_t* pixels, int w, int h) {
    scaled.resize((size_t)w * h);
    std::vector<int> x0(w), fx(w);
    for (int x = 0; x < w; x++) {
        int64_t at = ((int64_t)(2 * x + 1) * SCREEN_WIDTH * 65536 / (2 * w)) - 32768;
        if (at < 0) at = 0;
        x0[x] = (int)(at >> 16);
        fx[x] = (int)((at >> 8) & 0xFF);
        if (x0[x] >= SCREEN_WIDTH - 1) x0[x] = SCREEN_WIDTH - 2, fx[x] = 256;
    }
    for (int y = 0; y < h; y++) {
        int64_t at = ((int64_t)(2 * y + 1) * SCREEN_HEIGHT * 65536 / (2 * h)) - 32768;
        if (at < 0) at = 0;
        int y0 = (int)(at >> 16), fy = (int)((at >> 8) & 0xFF);
        if (y0 >= SCREEN_HEIGHT - 1) y0 = SCREEN_HEIGHT - 2, fy = 256;
        const uint32_t* top = pixels + (size_t)y0 * SCREEN_WIDTH;
        const uint32_t* bottom = top + SCREEN_WIDTH;
        uint32_t* out = scaled.data() + (size_t)y * w;
        for (int x = 0; x < w; x++) {
            uint32_t a = top[x0[x]], b = top[x0[x] + 1], c = bottom[x0[x]], d = bottom[x0[x] + 1];
            int wx = fx[x];
            uint32_t result = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                int upper = (int)(a >> shift & 0xFF) * (256 - wx) + (int)(b >> shift & 0xFF) * wx;
                int lower = (int)(c >> shift & 0xFF) * (256 - wx) + (int)(d >> shift & 0xFF) * wx;
                result |= (uint32_t)((upper * (256 - fy) + lower * fy + 32768) >> 16) << shift;
            }
            out[x] = result;
        }
    }
}

void draw_frame(HDC dc, const uint32_t* pixels) {
    RECT client;
    GetClientRect(window, &client);
    int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0) return;
    FramePlace place = frame_place(w, h, sharp_pixels);
    // the black bars round the frame
    PatBlt(dc, 0, 0, w, place.y, BLACKNESS);
    PatBlt(dc, 0, place.y + place.h, w, h - place.y - place.h, BLACKNESS);
    PatBlt(dc, 0, place.y, place.x, place.h, BLACKNESS);
    PatBlt(dc, place.x + place.w, place.y, w - place.x - place.w, place.h, BLACKNESS);
    if (!pixels) {
        PatBlt(dc, place.x, place.y, place.w, place.h, BLACKNESS);
        return;
    }
    if (place.whole_multiple) {
        BITMAPINFO info = frame_info(SCREEN_WIDTH, SCREEN_HEIGHT);
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, place.x, place.y, place.w, place.h, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, pixels, &info,
                      DIB_RGB_COLORS, SRCCOPY);
        return;
    }
    scale_smoothly(pixels, place.w, place.h);
    BITMAPINFO info = frame_info(place.w, place.h);
    SetDIBitsToDevice(dc, place.x, place.y, place.w, place.h, 0, 0, 0, place.h, scaled.data(), &info, DIB_RGB_COLORS);
}

void set_full_screen(bool on) {
    if (on == full_screen) return;
    if (on) {
        windowed_place = WINDOWPLACEMENT{};
        windowed_place.length = sizeof windowed_place;
        GetWindowPlacement(window, &windowed_place);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
        SetWindowLongPtrW(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
        const RECT& r = monitor.rcMonitor;
        SetWindowPos(window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    } else {
        SetWindowLongPtrW(window, GWL_STYLE, WINDOWED_STYLE | WS_VISIBLE);
        SetWindowPlacement(window, &windowed_place);
        SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                                                      SWP_NOOWNERZORDER);
    }
    full_screen = on;
}

void add_typed(wchar_t c) {
    if (!text_input_on) return;
    if (c >= 0xD800 && c < 0xDC00) {
        high_surrogate = c;
        return;
    }
    wchar_t pair[2] = {high_surrogate, c};
    bool low = c >= 0xDC00 && c < 0xE000;
    high_surrogate = 0;
    if (low && !pair[0]) return;
    if (c < 0x20 || c == 0x7F) return;   // Backspace and Enter count as keys
    if (typed_text.size() < MOST_TYPED_BYTES) typed_text += low ? utf8_text(pair, 2) : utf8_text(&c, 1);
}

void key_message(UINT message, WPARAM vk, LPARAM info) {
    unsigned scan = (info >> 16) & 0xFF;
    bool extended = (info >> 24) & 1, repeat = (info >> 30) & 1;
    bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    if (vk == VK_F12) {
        // F12 belongs to the screen shots, not to the game
        if (down && !repeat && shown_pixels) write_screen_shot(shown_pixels, frames_shown);
        return;
    }
    if (message == WM_SYSKEYDOWN && vk == VK_RETURN) {
        if (!repeat) set_full_screen(!full_screen);
        return;
    }
    unsigned char code = game_key_of_scan(scan, extended);
    if (!code) return;
    keys_held[code] = down;
    if (down && !repeat) keys_went_down[code] = 1;
}

LRESULT CALLBACK window_messages(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CLOSE:
        window_closed = true;
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        key_message(message, wparam, lparam);
        // Alt+F4 closes the window as everywhere; Alt alone or F10 would open
        // the window's menu and stop the game
        if (message == WM_SYSKEYDOWN && wparam == VK_F4) break;
        return 0;
    case WM_SYSCHAR:
        return 0;
    case WM_SYSCOMMAND:
        if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
        break;
    case WM_CHAR:
        add_typed((wchar_t)wparam);
        return 0;
    case WM_KILLFOCUS:
        // keys let go while the window was away are never seen let go
        memset(keys_held, 0, sizeof keys_held);
        break;
    case WM_INPUTLANGCHANGE:
        read_win32_keyboard_layout();
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        draw_frame(dc, shown_pixels);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_SETCURSOR:
        // the game is played from the keyboard: no pointer over a full screen
        if (full_screen && LOWORD(lparam) == HTCLIENT) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_GETMINMAXINFO: {
        RECT least{0, 0, SCREEN_WIDTH / 4, SCREEN_HEIGHT / 4};
        AdjustWindowRect(&least, WINDOWED_STYLE, FALSE);
        ((MINMAXINFO*)lparam)->ptMinTrackSize = POINT{least.right - least.left, least.bottom - least.top};
        return 0;
    }
    case WM_DPICHANGED: {
        const RECT* suggested = (const RECT*)lparam;
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

void handle_messages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// A window opens at the largest whole multiple of 640 x 480 that fits the
// desktop's work area (the screen less its task bar), centred there.
RECT first_window_rect() {
    RECT area{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRect(&frame, WINDOWED_STYLE, FALSE);
    int room_w = area.right - area.left - (frame.right - frame.left);
    int room_h = area.bottom - area.top - (frame.bottom - frame.top);
    int times = std::max(1, std::min(room_w / SCREEN_WIDTH, room_h / SCREEN_HEIGHT));
    RECT r{0, 0, SCREEN_WIDTH * times, SCREEN_HEIGHT * times};
    AdjustWindowRect(&r, WINDOWED_STYLE, FALSE);
    int w = r.right - r.left, h = r.bottom - r.top;
    int x = area.left + std::max(0L, (area.right - area.left - w) / 2);
    int y = area.top + std::max(0L, (area.bottom - area.top - h) / 2);
    return RECT{x, y, x + w, y + h};
}

// Frames are due at fixed 1/60 s ticks counted from pace_start, so short waits
// and oversleeps do not add up; a frame more than a few ticks late (a stall, a
// dragged window) starts the count afresh instead of rushing to catch up.
constexpr int FRAMES_PER_SECOND = 60;
constexpr int MAX_FRAMES_BEHIND = 3;
int64_t ticks_per_second, pace_start, paced_frames;

int64_t ticks_now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

void wait_for_next_frame() {
    paced_frames++;
    int64_t due = pace_start + paced_frames * ticks_per_second / FRAMES_PER_SECOND;
    int64_t now = ticks_now();
    if (now > due + MAX_FRAMES_BEHIND * ticks_per_second / FRAMES_PER_SECOND) {
        pace_start = now;
        paced_frames = 0;
        return;
    }
    while (now < due) {
        int64_t left_ms = (due - now) * 1000 / ticks_per_second;
        Sleep(left_ms >= 2 ? (DWORD)(left_ms - 1) : 0);
        now = ticks_now();
    }
}

}  // namespace

int backend_open(const WindowRequest& request) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof kind;
    kind.style = CS_HREDRAW | CS_VREDRAW;
    kind.lpfnWndProc = window_messages;
    kind.hInstance = instance;
    kind.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(ICON_RESOURCE));
    kind.hIconSm = kind.hIcon;
    kind.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    kind.lpszClassName = L"Velmora";
    if (!RegisterClassExW(&kind) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        window_failure = system_error_text(GetLastError());
        return -1;
    }
    RECT first = first_window_rect();
    std::wstring caption = wide_text(request.caption ? request.caption : "Velmora");
    window = CreateWindowExW(0, L"Velmora", caption.c_str(), WINDOWED_STYLE, first.left, first.top,
                             first.right - first.left, first.bottom - first.top, nullptr, nullptr, instance, nullptr);
    if (!window) {
        window_failure = system_error_text(GetLastError());
        return -1;
    }
    window_closed = false;
    full_screen = false;
    sharp_pixels = request.sharp;
    shown_pixels = nullptr;
    frames_shown = 0;
    memset(keys_held, 0, sizeof keys_held);
    memset(keys_went_down, 0, sizeof keys_went_down);
    text_input_on = false;
    typed_text.clear();
    ShowWindow(window, SW_SHOW);
    if (!request.windowed) set_full_screen(true);
    SetForegroundWindow(window);
    read_win32_keyboard_layout();
    xinput_open();
    sound_on = win32_sound_open();
    if (sound_on) sound_use_audio_lock(backend_lock_audio, backend_unlock_audio);
    timeBeginPeriod(1);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    ticks_per_second = frequency.QuadPart;
    pace_start = ticks_now();
    paced_frames = 0;
    handle_messages();
    return 0;
}

void backend_close() {
    if (sound_on) {
        win32_sound_close();
        sound_use_audio_lock(nullptr, nullptr);
        sound_on = false;
    }
    sound_release_all();
    if (window) {
        timeEndPeriod(1);
        DestroyWindow(window);
        handle_messages();
    }
    window = nullptr;
}

int backend_poll() {
    if (!window) return -1;
    handle_messages();
    return window_closed ? -1 : 0;
}

int backend_read_keys(unsigned char* buf) {
    if (!window) return -1;
    handle_messages();
    for (int code = 0; code < 256; code++) buf[code] = keys_held[code] | keys_went_down[code];
    buf[0] = 0;
    memset(keys_went_down, 0, sizeof keys_went_down);
    xinput_add_keys(buf);
    return 0;
}

void backend_text_input(bool on) {
    if (on == text_input_on) return;
    text_input_on = on;
    typed_text.clear();
    high_surrogate = 0;
}

std::string backend_read_text() {
    if (window) handle_messages();
    std::string text;
    text.swap(typed_text);
    return text;
}

// The frame on the window, then its messages: an F12 among them takes the
// frame just shown under its own number (before it is shown, the game's
// buffer already holds the next picture while the count still names this one).
static void show_frame(const uint32_t* pixels, int count) {
    HDC dc = GetDC(window);
    draw_frame(dc, pixels);
    ReleaseDC(window, dc);
    shown_pixels = pixels;
    frames_shown += count;
    handle_messages();
    wait_for_next_frame();
}

void backend_present(const uint32_t* pixels) {
    if (window) show_frame(pixels, 1);
}

int backend_present_again(const uint32_t* pixels) {
    if (window) show_frame(pixels, 0);   // screen shots count frames of the game
    return 1;
}

void backend_lock_audio() {
    if (sound_on) win32_sound_lock();
}

void backend_unlock_audio() {
    if (sound_on) win32_sound_unlock();
}

// The command line as the player typed it, in UTF-8 whatever the system's
// code page, since the game's paths are UTF-8.
static std::vector<std::string> wide_arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return arguments;
    for (int i = 0; i < count; i++) arguments.push_back(utf8_text(wide[i]));
    LocalFree(wide);
    return arguments;
}

int main(int argc, char** argv) {
    win32_messages_start("Velmora");
    std::vector<std::string> arguments = wide_arguments();
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    if (!arguments.empty()) {
        argc = (int)arguments.size();
        argv = pointers.data();
    }
    int result = velmora_main(argc, argv);
    if (result == -1) {
        fprintf(stderr, "velmora: cannot open a window: %s\n", window_failure.c_str());
        result = 1;
    }
    fflush(stdout);
    win32_messages_end(result);
    return result;
}
