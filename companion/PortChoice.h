#pragma once

// What both terminal companions do with MIDI ports on their command line:
// pick the backend, list the ports with their numbers, and check a port
// number that the user typed.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace companion {

enum class PortDirection { Input, Output };

// The name --backend gives the system's own MIDI services: the ALSA
// sequencer on Linux, the multimedia MIDI services on Windows. A macro, so
// that the help texts can hold it as a literal.
#ifdef _WIN32
#define COMPANION_SYSTEM_BACKEND "winmm"
#else
#define COMPANION_SYSTEM_BACKEND "alsa"
#endif

// Makes the named backend the process's MIDI system: the system's own
// (COMPANION_SYSTEM_BACKEND, also when no name is given) or "simulated", an
// in-process cable from output 0 to input 0 at the MIDI wire rate
// (ferrowick-cli puts its simulated Korvel there instead). Call it before any
// other MIDI operation.
bool selectBackend(const std::optional<std::string>& name, const char* programName, std::string& error);

// The input ports and the output ports, each with the number that --in and
// --out take.
void printPorts(std::ostream& out);

// Reads a port number and checks that such a port exists. `listCommand`
// tells the user how to see the ports ("ferrowick-cli ports").
bool parsePortNumber(const std::string& text, PortDirection direction, const std::string& listCommand,
                     std::uint16_t& port, std::string& error);

// The same for the value of a required option (`option` is "in" or "out"),
// which may be missing.
bool parsePortOption(const std::optional<std::string>& text, const char* option, PortDirection direction,
                     const std::string& listCommand, std::uint16_t& port, std::string& error);

std::string portName(PortDirection direction, std::uint16_t port);

} // namespace companion
