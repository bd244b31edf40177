#pragma once

#include <string>

namespace portlayer {

// Cuts a port name to fit a 32-byte capability field (31 characters and a
// zero) without splitting a UTF-8 character.
void copyPortName(const std::string& name, char (&field)[32]);

} // namespace portlayer
