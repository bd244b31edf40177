#pragma once

#include <cstddef>
#include <string>

#include "ports/layer/port_layer.h"

namespace portlayer {

// Copies a UTF-8 port name into a capability field, cut after its 31st
// character.
void copyPortName(const std::string& name, char (&field)[kPortNameBytes]);

// Copies as much of the UTF-8 `text` as fits `fieldSize` bytes with a
// terminating zero, cut between characters.
void copyCutBetweenCharacters(const std::string& text, char* field, std::size_t fieldSize);

} // namespace portlayer
