/*
 * Extends the diagnostic text for events, adding the pause m_offset to the address.
 */
#include "midi/event.h"

#include <sstream>

namespace midi {

std::string event::print() const
{
    std::ostringstream text;
    text << "midi::event < " << static_cast<const void*>(this) << " >\n"
         << "m_offset: " << m_offset << " ";
    return text.str();
}

} // namespace midi
