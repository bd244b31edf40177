#pragma once

// Texts about ports and transfers that the transmitter, the receiver and
// the programs' messages share.

#include <cstdint>
#include <string>

#include "ports/layer/port_layer.h"

// 131078 -> "131,078".
std::string groupedNumber(std::uint64_t value);

// 0x3ca -> "3ca": a callback message code in the diagnostics.
std::string hexText(std::uint32_t value);

// What a failed port call's result means (the port layer's text for the
// output or input side), as one sentence.
std::string outputErrorText(portlayer::MMRESULT result);
std::string inputErrorText(portlayer::MMRESULT result);
