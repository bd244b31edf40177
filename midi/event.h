#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "midi/buffer.h"

namespace midi {

// One complete MIDI message (status byte first; a SysEx runs from F0 to F7)
// and the pause in whole seconds that precedes it.
class event : public buffer {
public:
    event() = default;
    template <typename Iterator>
    event(Iterator first, Iterator last) : buffer(first, last)
    {}

    event(const event&) = default;
    event(event&&) noexcept = default;
    event& operator=(const event&) = default;
    event& operator=(event&&) noexcept = default;
    ~event() override = default;

    std::uint16_t offset() const { return m_offset; }
    void setOffset(std::uint32_t value) { m_offset = static_cast<std::uint16_t>(value & 0xFFFF); }

    std::string print() const override;

    std::uint16_t m_offset = 0;
};

} // namespace midi

// The event list: a dump, oldest event first.
using EventList = std::vector<midi::event>;
