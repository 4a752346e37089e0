// SPDX-License-Identifier: GPL-3.0-or-later
// The sound output: waveOut, 48000 Hz stereo 16-bit, four buffers kept queued
// by a thread of its own that runs the mixer under the audio lock. waveOut is
// on every Windows and under wine; WASAPI would only shave latency.
#include "platform/mixer.h"
#include "platform/win32/win32_parts.h"
#include <windows.h>
#include <mmsystem.h>
#include <atomic>

namespace {

// Four buffers of 1024 stereo frames, two int16 samples each, so each buffer is 4096 bytes.
constexpr int BUFFERS = 4;
constexpr int FRAMES_PER_BUFFER = 1024;   // about 21 ms each

HWAVEOUT device;
HANDLE buffer_done;
HANDLE feeder;
// Set by win32_sound_close on the caller's thread and read by the feeder thread on each pass.
std::atomic<bool> stopping;
CRITICAL_SECTION mixer_lock;
// The critical section is made once and never deleted, so a later open reuses it.
bool lock_made;
WAVEHDR headers[BUFFERS];
int16_t samples[BUFFERS][FRAMES_PER_BUFFER * 2];

// The mixer renders under the lock that backend_lock_audio takes, so game-side changes never land
// mid-render.
void fill_and_queue(WAVEHDR& header, int16_t* buffer) {
    EnterCriticalSection(&mixer_lock);
    mixer_render(buffer, FRAMES_PER_BUFFER);
    LeaveCriticalSection(&mixer_lock);
    // The done flag is cleared before queueing, so the feeder's scan sees this buffer as busy
    // until the device returns it.
    header.dwFlags &= ~WHDR_DONE;
    waveOutWrite(device, &header, sizeof header);
}

DWORD WINAPI feed(void*) {
    while (!stopping) {
        // Wakes when the device signals a finished buffer, or after 100 ms regardless, then
        // refills every buffer marked done.
        WaitForSingleObject(buffer_done, 100);
        for (int i = 0; i < BUFFERS && !stopping; i++)
            if (headers[i].dwFlags & WHDR_DONE) fill_and_queue(headers[i], samples[i]);
    }
    return 0;
}

}  // namespace

bool win32_sound_open() {
    if (!lock_made) {
        InitializeCriticalSection(&mixer_lock);
        lock_made = true;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = MIXER_RATE;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = MIXER_RATE * 4;
    buffer_done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!buffer_done) return false;
    // With CALLBACK_EVENT the device sets buffer_done as each buffer finishes, which wakes feed.
    if (waveOutOpen(&device, WAVE_MAPPER, &format, (DWORD_PTR)buffer_done, 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        CloseHandle(buffer_done);
        buffer_done = nullptr;
        device = nullptr;
        return false;
    }
    for (int i = 0; i < BUFFERS; i++) {
        headers[i] = WAVEHDR{};
        headers[i].lpData = (LPSTR)samples[i];
        headers[i].dwBufferLength = sizeof samples[i];
        waveOutPrepareHeader(device, &headers[i], sizeof headers[i]);
        // All buffers are queued before the thread starts, so playback begins with a full queue.
        fill_and_queue(headers[i], samples[i]);
    }
    stopping = false;
    feeder = CreateThread(nullptr, 0, feed, nullptr, 0, nullptr);
    if (!feeder) {
        // Close sees a device but no feeder, so it skips the join and still releases the device.
        win32_sound_close();
        return false;
    }
    return true;
}

void win32_sound_close() {
    if (!device) return;
    stopping = true;
    if (feeder) {
        // The event wakes the feeder at once instead of after its 100 ms timeout.
        SetEvent(buffer_done);
        WaitForSingleObject(feeder, INFINITE);
        CloseHandle(feeder);
        feeder = nullptr;
    }
    // Reset hands back the queued buffers so they can be unprepared.
    waveOutReset(device);
    for (WAVEHDR& header : headers) waveOutUnprepareHeader(device, &header, sizeof header);
    waveOutClose(device);
    device = nullptr;
    CloseHandle(buffer_done);
    buffer_done = nullptr;
}

void win32_sound_lock() {
    if (device) EnterCriticalSection(&mixer_lock);
}

void win32_sound_unlock() {
    if (device) LeaveCriticalSection(&mixer_lock);
}
