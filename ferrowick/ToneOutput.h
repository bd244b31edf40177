#pragma once

// The short tones of the receive procedure. A tone blocks for its length, so
// the procedure's timing is the same whether or not it is heard.

#include <cstdint>
#include <vector>

namespace ferrowick {

class TonePlayer {
public:
    virtual ~TonePlayer() = default;
    // Sounds `frequencyHz` for `durationMs` and returns when it has ended.
    virtual void playTone(int frequencyHz, int durationMs) = 0;
};

// A sine on the default ALSA PCM device. Where there is no audio device the
// tone is a silent wait of the same length; the device is then not asked
// again, so that alsa-lib does not repeat its complaint once a second.
class AlsaTonePlayer : public TonePlayer {
public:
    void playTone(int frequencyHz, int durationMs) override;

private:
    bool playOnDevice(int frequencyHz, int durationMs);
    bool m_noDevice = false;
};

// Mono 16-bit samples of a sine with short fades at both ends (no clicks).
std::vector<std::int16_t> sineSamples(int frequencyHz, int durationMs, int sampleRate);

} // namespace ferrowick
