/*
 * Computes a tone sample by sample as a scaled sine, with a linear gain ramp at each end.
 */
#include "ferrowick/ToneOutput.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ferrowick {

namespace {
constexpr double kAmplitude = 0.4 * 32767;
constexpr int kFadeMs = 4;
} // namespace

std::vector<std::int16_t> sineSamples(int frequencyHz, int durationMs, int sampleRate)
{
    const std::size_t count = static_cast<std::size_t>(sampleRate) * std::max(durationMs, 0) / 1000;
    // Half the tone at most, so the ramps never overlap: at 48000 Hz a 2 ms tone has 96 samples
    // and ramps of 48 instead of 192. With a fade of 0 neither branch below divides by it.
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

} // namespace ferrowick
