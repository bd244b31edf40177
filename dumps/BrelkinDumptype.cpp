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
    std::string text;
    text.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += digits[event[i] >> 4];
        text += digits[event[i] & 0x0F];
    }
    m_header = std::move(text);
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
