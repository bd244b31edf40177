/*
 * Answers questions about single rows straight from the referenced list, so an index past its
 * present end gives 0 or an empty text.
 */
#include "dumps/BrelkinDumptype.h"

#include <algorithm>
#include <sstream>

std::size_t BrelkinDumptype::eventLength(std::size_t index) const
{
    return index < m_dump.size() ? m_dump[index].size() : 0;
}

std::string_view BrelkinDumptype::eventHeader(std::size_t index, std::size_t maxBytes)
{
    if (index >= m_dump.size() || m_dump[index].empty())
        return {};
    const midi::event& event = m_dump[index];
    const std::size_t count = std::min(maxBytes, event.size());
    static constexpr char digits[] = "0123456789abcdef";
    // In place: a list of a million rows asks for a million headers.
    m_header.assign(count * 3 - 1, ' ');
    // Five bytes make 5 * 3 - 1 = 14 characters, with pairs starting at 0, 3, 6, 9 and 12; the
    // blanks between them are left from the assignment above.
    for (std::size_t i = 0; i < count; ++i) {
        m_header[i * 3] = digits[event[i] >> 4];
        m_header[i * 3 + 1] = digits[event[i] & 0x0F];
    }
    return m_header;
}

std::string BrelkinDumptype::print() const
{
    std::ostringstream text;
    text << "BrelkinDumptype < " << static_cast<const void*>(this) << " >\n"
         << "&m_dump: " << static_cast<const void*>(&m_dump) << "\n"
         << "m_header: " << m_header << "\n";
    return text.str();
}
