#include "ports/layer/port_name.h"

#include <algorithm>
#include <cstring>

namespace portlayer {

void copyPortName(const std::string& name, char (&field)[32])
{
    std::size_t length = std::min(name.size(), sizeof field - 1);
    // Back off over UTF-8 continuation bytes so the cut falls between characters.
    if (length < name.size())
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(field, name.data(), length);
    std::memset(field + length, 0, sizeof field - length);
}

} // namespace portlayer
