#pragma once

// When each message of a transmission is due to have gone, estimated from
// the messages' pauses and the output port's byte rate; from it, how far a
// running transmission has come and how long it still takes.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ferrowick/DumpView.h"
#include "midi/event.h"

namespace ferrowick {

class TransmitSchedule {
public:
    TransmitSchedule() = default;
    // Each message takes its pause (1000 ms a second) and its bytes at
    // `bytesPerSecond` (0: a port that takes them at once).
    TransmitSchedule(const EventList& events, std::uint32_t bytesPerSecond);

    std::size_t messageCount() const { return m_endMs.size(); }
    double totalMs() const { return m_endMs.empty() ? 0 : m_endMs.back(); }

    // The figures once `sent` messages have gone and the next one (its pause
    // included) began `sinceNextBegan` ago. A message that takes longer than
    // estimated holds the figures at its end until it has gone.
    TransmitProgress progressAt(std::size_t sent, std::chrono::milliseconds sinceNextBegan) const;

private:
    std::vector<double> m_endMs; // when message i is due to have gone, from the start
};

// The warning after a stopped transmission: the instrument has part of the dump.
std::string stoppedText(const TransmitResult& result);
// "12 s", "3 min 5 s": a duration rounded up to whole seconds.
std::string durationText(int seconds);
// "about 12 s left".
std::string timeLeftText(const TransmitProgress& progress);
// "45%, about 12 s left": the figures the views show beside the bar.
std::string progressText(const TransmitProgress& progress);

} // namespace ferrowick
