/*
 * Joins the pieces in which a SysEx arrives into one message and counts the bytes it has to drop.
 * The state carries over from one take() to the next and says whether a piece continues a message
 * or belongs to one already given up.
 */
#include "ports/SysexAssembler.h"

namespace {
constexpr std::uint8_t kSysexStart = 0xF0;
constexpr std::uint8_t kSysexEnd = 0xF7;
} // namespace

std::uint64_t SysexAssembler::dropUnfinished()
{
    // Counted before the clear, which would lose the number.
    const std::uint64_t dropped = pendingBytes();
    m_message.clear();
    m_state = State::Idle;
    return dropped;
}

SysexAssembler::Outcome SysexAssembler::take(const std::uint8_t* bytes, std::size_t count, bool full)
{
    Outcome outcome;
    // A finished message stays readable until the next call, so it must be fetched before then.
    if (m_state == State::Idle)
        m_message.clear(); // the last whole message has been taken
    if (count == 0)
        return outcome;
    const bool starts = bytes[0] == kSysexStart;
    const bool ends = bytes[count - 1] == kSysexEnd;
    // A full piece without F7 at its end means that the rest is still to come.
    const bool goesOn = full && !ends;

    if (starts && m_state != State::Idle) // the message before never ended
        outcome.discarded += dropUnfinished();
    if (!starts && (m_state == State::Idle || m_state == State::SkippingTail)) {
        outcome.discarded += count;
        outcome.withoutStart += count;
        m_state = goesOn ? State::SkippingTail : State::Idle;
        return outcome;
    }
    if (m_state == State::SkippingOverlong) {
        outcome.discarded += count;
        m_state = goesOn ? State::SkippingOverlong : State::Idle;
        return outcome;
    }

    // It begins a message, or goes on with the one being collected.
    m_message.insert(m_message.end(), bytes, bytes + count);
    m_state = State::Collecting;
    if (m_message.size() > m_longest) {
        outcome.discarded += dropUnfinished();
        // Must follow dropUnfinished, which sets Idle; otherwise the remaining pieces would be
        // counted as lacking their start.
        m_state = goesOn ? State::SkippingOverlong : State::Idle;
    } else if (ends) {
        outcome.messageDone = true;
        m_state = State::Idle;
    } else if (!full) {
        outcome.discarded += dropUnfinished(); // cut short
    }
    return outcome;
}
