#pragma once

// What both terminal companions do with MIDI ports on their command line:
// pick the backend, list the ports with their numbers, and find the port
// that the user named.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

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
// other MIDI operation. Where a backend was chosen already (a test's), that
// one stays.
enum class BackendChoice {
    Selected,
    UnknownName,  // a mistake on the command line
    NotAvailable, // the system has no MIDI to offer (no ALSA sequencer)
};
BackendChoice selectBackend(const std::optional<std::string>& name, const char* programName, std::string& error);

// The input ports and the output ports, each with the number that --in and
// --out take, and the system's address where it has one.
void printPorts(std::ostream& out);

// A port as the lists show it: its name, and its address in the system's
// own terms ("20:0", an ALSA client and port), empty where there is none.
struct PortEntry {
    std::string name;
    std::string address;
};
std::vector<PortEntry> listPorts(PortDirection direction);

// The port that the user's `text` names among `ports`: its number in the
// list, its address as aconnect and aplaymidi take it (client:port), or a
// part of its name, in any case, that no other port's name holds (a whole
// name wins over the longer names that hold it). `listCommand` tells the
// user how to see the ports ("ferrowick-cli ports").
bool resolvePort(const std::string& text, const std::vector<PortEntry>& ports, PortDirection direction,
                 const std::string& listCommand, std::uint16_t& port, std::string& error);

// The same for the value of a required option (`option` is "in" or "out"),
// which may be missing, among the system's ports.
bool parsePortOption(const std::optional<std::string>& text, const char* option, PortDirection direction,
                     const std::string& listCommand, std::uint16_t& port, std::string& error);

std::string portName(PortDirection direction, std::uint16_t port);

} // namespace companion
