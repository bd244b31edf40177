#pragma once

#include <cstdint>

// The MIDI ports of the platform, in the platform's order, numbered from 0.
// The names live in two process-wide capability records (one for outputs,
// one for inputs): each name query overwrites its record, so the caller
// copies the text at once. Call these from one thread (the user interface).

std::uint16_t outputPortCount();
// The output port's product name (at most 31 characters). A port whose
// capabilities cannot be read is named "MIDI Out N", N being index + 1.
const char* outputPortName(std::uint16_t index);

std::uint16_t inputPortCount();
// The input port's product name (at most 31 characters). A port whose
// capabilities cannot be read is named "MIDI In N", N being index + 1.
const char* inputPortName(std::uint16_t index);
