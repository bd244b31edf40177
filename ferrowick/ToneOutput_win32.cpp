#include "ferrowick/ToneOutput.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace ferrowick {

void BeepTonePlayer::playTone(int frequencyHz, int durationMs)
{
    const auto start = std::chrono::steady_clock::now();
    // Beep takes 37 to 32,767 Hz; a failed Beep is a silent tone.
    if (durationMs > 0)
        ::Beep(static_cast<DWORD>(std::clamp(frequencyHz, 37, 32767)), static_cast<DWORD>(durationMs));
    // Windows' sleeps may end a little early: wait until the time is over.
    const auto end = start + std::chrono::milliseconds(std::max(durationMs, 0));
    while (std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_until(end);
}

} // namespace ferrowick
