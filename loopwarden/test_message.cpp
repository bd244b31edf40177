#include "loopwarden/test_message.h"

#include <chrono>
#include <random>

#include "diagnostics/DebugChannel.h"
#include "midi/byte_rules.h"

namespace loopwarden {

void writeMessageHeader(buffer& message, std::size_t headerLength)
{
    message[0] = 0xF0;
    message[1] = midi::kBrelkinMakerId;
    for (std::size_t i = 2; i < headerLength; ++i)
        message[i] = 0x00;
}

namespace {

// Group c holds c in four 7-bit digits, the most significant first.
void appendCounterPattern(buffer& message, std::uint64_t patternLength)
{
    const std::uint64_t groups = patternLength / 4;
    for (std::uint64_t c = 0; c < groups; ++c) {
        message.push_back(static_cast<std::uint8_t>((c >> 21) & 0x7F));
        message.push_back(static_cast<std::uint8_t>((c >> 14) & 0x7F));
        message.push_back(static_cast<std::uint8_t>((c >> 7) & 0x7F));
        message.push_back(static_cast<std::uint8_t>(c & 0x7F));
    }
}

void appendRandomPattern(buffer& message, std::uint64_t patternLength)
{
    // Seeded anew for every message, from the clock in nanoseconds, so that
    // two tests started within the same second still differ.
    const auto seed = std::chrono::system_clock::now().time_since_epoch().count();
    std::mt19937 generator(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)));
    for (std::uint64_t i = 0; i < patternLength; ++i)
        message.push_back(static_cast<std::uint8_t>(generator() & 0x7F));
}

} // namespace

void makeTestMessage(buffer& message, std::uint32_t sizeKilobytes, bool random)
{
    // 64-bit, so that sizes of 4 GB and more are cut instead of wrapping round.
    std::uint64_t patternLength = std::uint64_t{sizeKilobytes} * 1024;
    if (patternLength > kPatternLimit) {
        diagnostics::debug("Begrenzung auf 1GB !!!\n");
        patternLength = kPatternLimit;
    }

    const std::uint64_t storedPattern = random ? patternLength : patternLength / 4 * 4;
    message.clear();
    message.reserve(kMessageHeaderLength + storedPattern);
    message.resize(kMessageHeaderLength);
    writeMessageHeader(message, kMessageHeaderLength);
    if (random)
        appendRandomPattern(message, patternLength);
    else
        appendCounterPattern(message, patternLength);
    message.back() = 0xF7;
}

} // namespace loopwarden
