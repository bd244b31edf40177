#pragma once

// The short tones of the receive procedure. A tone blocks for its length, so
// the procedure's timing is the same whether or not it is heard.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ferrowick {

class TonePlayer {
public:
    virtual ~TonePlayer() = default;
    // Sounds `frequencyHz` for `durationMs` and returns when it has ended.
    virtual void playTone(int frequencyHz, int durationMs) = 0;
};

#ifndef _WIN32
// A sine on an ALSA PCM device, the default one unless told otherwise. A
// tone always lasts its length: where there is no audio device it is a
// silent wait, and the device is then not asked again, so that alsa-lib
// does not repeat its complaint once a second.
class AlsaTonePlayer : public TonePlayer {
public:
    explicit AlsaTonePlayer(std::string device = "default") : m_device(std::move(device)) {}

    void playTone(int frequencyHz, int durationMs) override;

    // False once the device could not be opened or set up.
    bool hasDevice() const { return !m_noDevice; }

private:
    bool playOnDevice(int frequencyHz, int durationMs);

    std::string m_device;
    bool m_noDevice = false;
};

using SystemTonePlayer = AlsaTonePlayer;
#else
// The system's Beep, which blocks for the tone's length on Windows. Where it
// returns early (Wine, or no sound device) the rest of the length is waited
// in silence, so that the procedure's timing stays.
class BeepTonePlayer : public TonePlayer {
public:
    void playTone(int frequencyHz, int durationMs) override;
};

using SystemTonePlayer = BeepTonePlayer;
#endif

// Mono 16-bit samples of a sine with short fades at both ends (no clicks).
std::vector<std::int16_t> sineSamples(int frequencyHz, int durationMs, int sampleRate);

} // namespace ferrowick
