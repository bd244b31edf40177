/*
 * Writes a buffer's diagnostic text, with `this` streamed as a plain pointer.
 */
#include "midi/buffer.h"

#include <sstream>

std::string buffer::print() const
{
    std::ostringstream text;
    text << "buffer < " << static_cast<const void*>(this) << " > ";
    return text.str();
}
