#include "ports/layer/port_name.h"

#include <algorithm>
#include <cstring>

namespace portlayer {

void copyPortName(const std::string& name, char (&field)[kPortNameBytes])
{
    // The name up to the start of its 32nd character.
    std::size_t characters = 0;
    std::size_t length = 0;
    for (; length < name.size(); ++length)
        if ((static_cast<unsigned char>(name[length]) & 0xC0) != 0x80 && ++characters > kPortNameCharacters)
            break;
    copyCutBetweenCharacters(name.substr(0, length), field, sizeof field);
}

void copyCutBetweenCharacters(const std::string& text, char* field, std::size_t fieldSize)
{
    std::size_t length = std::min(text.size(), fieldSize - 1);
    // Back off over UTF-8 continuation bytes so the cut falls between characters.
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, fieldSize - length);
}

} // namespace portlayer
