#pragma once

#include <cstddef>
#include <cstdint>

#include "midi/event.h"

// Where a dump's messages carry their MIDI channel, which Save As clears and
// Transmit sets: the low four bits of byte 4 (0 for channel 1 up to 15 for
// channel 16), in the dumps whose type answers true to hasMidiChannel.
//
// Byte 4 holds the channel only where it is a data byte (below 0x80) and not
// the message's last byte: in a message of five bytes it is the closing F7.
// The first message of a soundbank dump holds the bank number there instead,
// so it holds no channel.
//
// A plain value: take it from the dump type once (BrelkinDumptype::
// midiChannelRule) and use it for each message, on any thread.
class MidiChannelRule {
public:
    // The channel index that saved dumps carry; Transmit puts the chosen one back.
    static constexpr int kSavedChannel = 0;

    // No message holds a channel.
    MidiChannelRule() = default;
    MidiChannelRule(bool hasMidiChannel, bool firstMessageNamesBank)
        : m_hasMidiChannel(hasMidiChannel), m_firstMessageNamesBank(firstMessageNamesBank)
    {}

    // Whether the dump's type carries a channel at all (Transmit then says
    // "correct midi channel").
    bool carriesChannel() const { return m_hasMidiChannel; }
    // Whether `event`, message `index` (from 0) of the dump, holds the
    // channel in byte 4.
    bool holdsChannel(std::size_t index, const midi::event& event) const;
    // Writes channel index `channel` (0 to 15) into byte 4 of `event`,
    // message `index` of the dump, where it holds the channel, keeping bits
    // 4 to 7; leaves every other message as it is.
    void setChannel(std::size_t index, midi::event& event, int channel) const;
    // Message `index` as it is to be written or sent on channel `channel`.
    midi::event onChannel(std::size_t index, midi::event event, int channel) const
    {
        setChannel(index, event, channel);
        return event;
    }

private:
    bool m_hasMidiChannel = false;
    bool m_firstMessageNamesBank = false;
};
