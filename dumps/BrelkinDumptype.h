#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dumps/MidiChannelRule.h"
#include "midi/event.h"

// Describes an event list: what the dump is (name), what the user does on the
// instrument to send or accept it (prompts), whether its messages carry a MIDI
// channel, and the texts of the event rows. Objects are made by
// createDumptype; the caller owns them.
//
// The object keeps only a reference to the list, which must outlive it. The
// row operations answer for the list as it is now; name, prompts and channel
// flag are fixed when the object is made.
class BrelkinDumptype {
public:
    explicit BrelkinDumptype(const EventList& dump) : m_dump(dump) {}
    BrelkinDumptype(const BrelkinDumptype&) = delete;
    BrelkinDumptype& operator=(const BrelkinDumptype&) = delete;
    virtual ~BrelkinDumptype() = default;

    virtual std::string_view name() const = 0;
    virtual std::string_view transferPrompt() const = 0;
    virtual std::string_view receptionPrompt() const = 0;
    // True when every message holds the MIDI channel in bits 0 to 3 of byte 4.
    virtual bool hasMidiChannel() const = 0;
    // True for the soundbank dumps, whose first message names the bank in
    // byte 4 and so holds no channel there.
    virtual bool firstMessageNamesBank() const { return false; }
    // Which bytes Save As clears and Transmit sets to the channel.
    MidiChannelRule midiChannelRule() const { return {hasMidiChannel(), firstMessageNamesBank()}; }
    // Debug text: the object's and the list's addresses and the last header.
    virtual std::string print() const;

    std::size_t eventCount() const { return m_dump.size(); }
    // Size in bytes of event `index`; 0 beyond the list.
    std::size_t eventLength(std::size_t index) const;
    // The first min(maxBytes, length) bytes of event `index` as lowercase hex
    // pairs separated by blanks, e.g. "f0 31 00 59 00". Empty for an index
    // beyond the list or an event without bytes (the last header is then
    // kept). The text stays valid until the next call on this object.
    std::string_view eventHeader(std::size_t index, std::size_t maxBytes);

private:
    const EventList& m_dump;
    std::string m_header;
};
