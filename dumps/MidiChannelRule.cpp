/*
 * Decides whether a message has a channel in byte 4 and replaces it there; setChannel relies on
 * holdsChannel for the length check.
 */
#include "dumps/MidiChannelRule.h"

namespace {
constexpr std::size_t kChannelByte = 4;
constexpr std::uint8_t kChannelBits = 0x0F;
constexpr std::uint8_t kFirstStatusValue = 0x80;
} // namespace

bool MidiChannelRule::holdsChannel(std::size_t index, const midi::event& event) const
{
    if (!m_hasMidiChannel || (index == 0 && m_firstMessageNamesBank))
        return false;
    return event.size() > kChannelByte + 1 && event[kChannelByte] < kFirstStatusValue;
}

void MidiChannelRule::setChannel(std::size_t index, midi::event& event, int channel) const
{
    // Setting channel index 2 in 0x35 gives 0x30 | 0x02 = 0x32.
    if (holdsChannel(index, event))
        event[kChannelByte] =
            static_cast<std::uint8_t>((event[kChannelByte] & ~kChannelBits) | (channel & kChannelBits));
}
