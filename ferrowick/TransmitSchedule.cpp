/*
 * Turns pauses and message sizes into a running total of due times, then reads progress off that
 * table. The constructor fills it once; progressAt combines it with the count of messages sent and
 * the time spent on the current one, and the text functions word the resulting figures.
 */
#include "ferrowick/TransmitSchedule.h"

#include <algorithm>
#include <cmath>

#include "ferrowick/count_texts.h"
#include "ports/port_texts.h"

namespace ferrowick {

namespace {
constexpr int kSecondsPerMinute = 60;
}

TransmitSchedule::TransmitSchedule(const EventList& events, std::uint32_t bytesPerSecond)
{
    m_endMs.reserve(events.size());
    // A rate of 0 makes bytes cost no time, so the pauses alone count. At 1000 bytes a second, two
    // 100-byte messages with pauses of 0 and 0.1 s end at 100 and 300 ms.
    const double msPerByte = bytesPerSecond == 0 ? 0 : 1000.0 / bytesPerSecond;
    double end = 0;
    for (const midi::event& message : events) {
        end += message.m_offset * 1000;
        end += static_cast<double>(message.size()) * msPerByte;
        m_endMs.push_back(end);
    }
}

TransmitProgress TransmitSchedule::progressAt(std::size_t sent, std::chrono::milliseconds sinceNextBegan) const
{
    TransmitProgress progress;
    progress.messageCount = m_endMs.size();
    progress.messagesSent = std::min(sent, m_endMs.size());
    double doneMs = totalMs();
    if (progress.messagesSent < m_endMs.size()) {
        const double begunMs = progress.messagesSent == 0 ? 0 : m_endMs[progress.messagesSent - 1];
        // The cap stops a slow message from running into the next one's time. With ends at 100 and
        // 300 ms, nothing sent and 500 ms gone, doneMs is 100: 33 percent, and 200 ms left rounds
        // up to 1 s.
        doneMs = std::min(begunMs + static_cast<double>(sinceNextBegan.count()), m_endMs[progress.messagesSent]);
    }
    const double leftMs = std::max(0.0, totalMs() - doneMs);
    progress.secondsLeft = static_cast<int>(std::ceil(leftMs / 1000));
    // Decided by the count, not the estimate, so an empty list is complete at once. Unsent
    // messages with a total of 0 ms give 0 percent and avoid a division by zero.
    if (progress.messagesSent == progress.messageCount)
        progress.percent = 100;
    else
        progress.percent = totalMs() > 0 ? static_cast<int>(doneMs * 100 / totalMs()) : 0;
    return progress;
}

std::string stoppedText(const TransmitResult& result)
{
    return "Stopped after " + groupedNumber(result.messagesSent) + " of " + messageCountText(result.messageCount) +
           ": the instrument has received only part of the dump.";
}

std::string durationText(int seconds)
{
    if (seconds < kSecondsPerMinute)
        return std::to_string(seconds) + " s";
    // A zero rest is dropped: 120 gives "2 min", 185 gives "3 min 5 s".
    const int rest = seconds % kSecondsPerMinute;
    return std::to_string(seconds / kSecondsPerMinute) + " min" + (rest > 0 ? " " + std::to_string(rest) + " s" : "");
}

std::string timeLeftText(const TransmitProgress& progress)
{
    return "about " + durationText(progress.secondsLeft) + " left";
}

std::string progressText(const TransmitProgress& progress)
{
    return std::to_string(progress.percent) + "%, " + timeLeftText(progress);
}

} // namespace ferrowick
