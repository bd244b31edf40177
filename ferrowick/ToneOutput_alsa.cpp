#include "ferrowick/ToneOutput.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <thread>

#include "ports/layer/alsa/alsa_lib_messages.h"

namespace ferrowick {

namespace {
constexpr int kSampleRate = 48000;
constexpr unsigned kLatencyMicroseconds = 20000;
} // namespace

void AlsaTonePlayer::playTone(int frequencyHz, int durationMs)
{
    const auto start = std::chrono::steady_clock::now();
    if (!m_noDevice)
        playOnDevice(frequencyHz, durationMs);
    // Without a device, or with one that takes the samples faster than it
    // plays them, the wait keeps the procedure's timing.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(durationMs));
}

bool AlsaTonePlayer::playOnDevice(int frequencyHz, int durationMs)
{
    portlayer::alsa::silenceAlsaLibMessages(); // a missing device stays silent
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, m_device.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        m_noDevice = true;
        return false;
    }
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate, 1,
                           kLatencyMicroseconds) < 0) {
        snd_pcm_close(pcm);
        m_noDevice = true;
        return false;
    }
    const std::vector<std::int16_t> samples = sineSamples(frequencyHz, durationMs, kSampleRate);
    std::size_t written = 0;
    bool ok = true;
    while (written < samples.size()) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples.data() + written, samples.size() - written);
        if (n < 0)
            n = snd_pcm_recover(pcm, static_cast<int>(n), 1);
        if (n < 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (ok)
        snd_pcm_drain(pcm); // blocks until the tone has been heard
    snd_pcm_close(pcm);
    return ok;
}

} // namespace ferrowick
