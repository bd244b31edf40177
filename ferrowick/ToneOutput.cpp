#include "ferrowick/ToneOutput.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

namespace ferrowick {

namespace {
constexpr int kSampleRate = 48000;
constexpr unsigned kLatencyMicroseconds = 20000;
constexpr double kAmplitude = 0.4 * 32767;
constexpr int kFadeMs = 4;
} // namespace

std::vector<std::int16_t> sineSamples(int frequencyHz, int durationMs, int sampleRate)
{
    const std::size_t count = static_cast<std::size_t>(sampleRate) * std::max(durationMs, 0) / 1000;
    const std::size_t fade = std::min<std::size_t>(static_cast<std::size_t>(sampleRate) * kFadeMs / 1000, count / 2);
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        double gain = 1.0;
        if (i < fade)
            gain = static_cast<double>(i) / fade;
        else if (count - 1 - i < fade)
            gain = static_cast<double>(count - 1 - i) / fade;
        const double phase = 2.0 * std::numbers::pi * frequencyHz * static_cast<double>(i) / sampleRate;
        samples[i] = static_cast<std::int16_t>(std::lround(kAmplitude * gain * std::sin(phase)));
    }
    return samples;
}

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
        snd_pcm_drain(pcm);  // blocks until the tone has been heard
    snd_pcm_close(pcm);
    return ok;
}

} // namespace ferrowick
