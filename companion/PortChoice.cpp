/*
 * Turns what the user typed about MIDI into a backend and a port number. selectBackend has to come
 * first, because the listing and lookup functions ask the port layer for live counts, names and
 * addresses. listPorts takes a snapshot in which an entry's index is its port number, and
 * resolvePort searches that snapshot. Failures are returned as text in an error argument, for the
 * caller to print, and the port argument then keeps its old value.
 */
#include "companion/PortChoice.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <ostream>

#include "companion/printable_text.h"
#include "ports/layer/port_layer.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "ports/layer/system_backend.h"
#include "ports/port_lists.h"

namespace companion {

namespace {

const char* directionWord(PortDirection direction)
{
    return direction == PortDirection::Input ? "input" : "output";
}

std::uint16_t portCount(PortDirection direction)
{
    return direction == PortDirection::Input ? inputPortCount() : outputPortCount();
}

// What the user needs to know when the system has no MIDI for us.
std::string systemMidiMissing()
{
#ifdef _WIN32
    return "the Windows MIDI services cannot be used";
#else
    // A missing device node gets its own message, since the user can cure it by loading the
    // module; a node that exists but did not open gets the general one.
    if (!std::filesystem::exists("/dev/snd/seq"))
        return "the ALSA sequencer is not available (there is no /dev/snd/seq): load its kernel module with "
               "'sudo modprobe snd-seq'";
    return "the ALSA sequencer (/dev/snd/seq) could not be opened";
#endif
}

void printList(std::ostream& out, PortDirection direction, const char* option)
{
    const std::vector<PortEntry> ports = listPorts(direction);
    out << (direction == PortDirection::Input ? "Input" : "Output") << " ports (" << option << " PORT):\n";
    if (ports.empty())
        out << "  no " << directionWord(direction) << " ports detected\n";
    for (std::size_t i = 0; i < ports.size(); ++i)
        out << "  " << i << "  " << (ports[i].address.empty() ? "" : ports[i].address + "  ")
            << printableText(ports[i].name) << "\n";
}

std::string lowerCase(std::string text)
{
    // tolower is undefined for negative values, hence the unsigned char. In the default C locale
    // only ASCII letters change, so other letters have to be typed in the case the name has.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A whole number without sign or blanks, as std::from_chars reads it.
bool readNumber(const std::string& text, unsigned& number)
{
    // from_chars stops at the first character it cannot use and reports overflow as a failure.
    // Comparing end with the end of the text rejects "2x", and also "20:0", which is thereby left
    // for the address test.
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
    return !text.empty() && failure == std::errc() && end == text.data() + text.size();
}

// "20:0": a client and a port, as ALSA's tools write them.
bool isAddress(const std::string& text)
{
    // The split is at the first colon and both halves have to be whole numbers: "20:0" passes,
    // while "20:", "a:0" and "1:2:3" do not and are looked up as names.
    const std::size_t colon = text.find(':');
    unsigned part = 0;
    return colon != std::string::npos && readNumber(text.substr(0, colon), part) &&
           readNumber(text.substr(colon + 1), part);
}

std::string seePorts(const std::string& listCommand)
{
    return " (see '" + listCommand + "')";
}

std::string candidates(const std::vector<PortEntry>& ports, const std::vector<std::uint16_t>& matches)
{
    std::string text;
    for (const std::uint16_t i : matches)
        text += "\n  " + std::to_string(i) + "  " + (ports[i].address.empty() ? "" : ports[i].address + "  ") +
                printableText(ports[i].name);
    return text;
}

bool choosePosition(const std::string& text, unsigned number, std::size_t count, const std::string& word,
                    const std::string& listCommand, std::uint16_t& port, std::string& error)
{
    // The comparison comes before the cast, so a large number is refused rather than cut down to a
    // valid 16-bit port.
    if (number < count) {
        port = static_cast<std::uint16_t>(number);
        return true;
    }
    // With three outputs, "3" gives "the output ports are 0 to 2". Count 0 is handled first, as
    // count - 1 would wrap around.
    error = "there is no " + word + " port " + text + ": " +
            (count == 0   ? "no " + word + " ports detected"
             : count == 1 ? "the only " + word + " port is 0"
                          : "the " + word + " ports are 0 to " + std::to_string(count - 1)) +
            seePorts(listCommand);
    return false;
}

} // namespace

BackendChoice selectBackend(const std::optional<std::string>& name, const char* programName, std::string& error)
{
    if (!name || *name == COMPANION_SYSTEM_BACKEND) {
        // An earlier choice is checked first, so the system backend is not installed over it.
        if (portlayer::backendChosen() || portlayer::installSystemBackend(programName))
            return BackendChoice::Selected;
        error = systemMidiMissing();
        return BackendChoice::NotAvailable;
    }
    if (*name == "simulated") {
        portlayer::simulated::installLoopback();
        return BackendChoice::Selected;
    }
    error = "unknown backend '" + *name + "' (use " COMPANION_SYSTEM_BACKEND " or simulated)";
    return BackendChoice::UnknownName;
}

void printPorts(std::ostream& out)
{
    printList(out, PortDirection::Input, "--in");
    printList(out, PortDirection::Output, "--out");
}

std::string portName(PortDirection direction, std::uint16_t port)
{
    return direction == PortDirection::Input ? inputPortName(port) : outputPortName(port);
}

std::vector<PortEntry> listPorts(PortDirection direction)
{
    std::vector<PortEntry> ports;
    const std::uint16_t count = portCount(direction);
    for (std::uint16_t i = 0; i < count; ++i)
        ports.push_back({portName(direction, i), direction == PortDirection::Input ? portlayer::midiInGetAddress(i)
                                                                                   : portlayer::midiOutGetAddress(i)});
    return ports;
}

// Tries the text as a number, then as an address or a name. Exactly one match succeeds; none or
// several produce an error, the latter with the candidates listed.
bool resolvePort(const std::string& text, const std::vector<PortEntry>& ports, PortDirection direction,
                 const std::string& listCommand, std::uint16_t& port, std::string& error)
{
    const std::string word = directionWord(direction);
    // Digits alone are a position and are never looked up in names: "8" means port 8 even if
    // another port's name holds an 8.
    if (unsigned number = 0; readNumber(text, number))
        return choosePosition(text, number, ports.size(), word, listCommand, port, error);
    std::vector<std::uint16_t> whole;
    std::vector<std::uint16_t> holding;
    const std::string wanted = lowerCase(text);
    for (std::uint16_t i = 0; i < ports.size(); ++i) {
        // Addresses are compared character by character, so "020:0" does not find "20:0". An empty
        // text is kept out of the partial search because it would be found in every name.
        if (isAddress(text) ? ports[i].address == text : lowerCase(ports[i].name) == wanted)
            whole.push_back(i);
        else if (!isAddress(text) && !wanted.empty() && lowerCase(ports[i].name).find(wanted) != std::string::npos)
            holding.push_back(i);
    }
    // Partial matches count only when there is no whole one. With ports "Synth" and "Synth 2",
    // "synth" picks the first, while "syn" is ambiguous. Two ports with the same full name are
    // ambiguous too.
    const std::vector<std::uint16_t>& matches = whole.empty() ? holding : whole;
    if (matches.size() == 1) {
        port = matches.front();
        return true;
    }
    if (matches.empty())
        error = isAddress(text) ? "there is no " + word + " port at " + text + seePorts(listCommand)
                                : "no " + word + " port's name holds '" + text + "'" + seePorts(listCommand);
    else
        error = "'" + text + "' names " + std::to_string(matches.size()) + " " + word +
                " ports; give more of the name, the number or the client:port:" + candidates(ports, matches);
    return false;
}

bool parsePortOption(const std::optional<std::string>& text, const char* option, PortDirection direction,
                     const std::string& listCommand, std::uint16_t& port, std::string& error)
{
    if (text)
        return resolvePort(*text, listPorts(direction), direction, listCommand, port, error);
    error =
        "missing --" + std::string(option) + ", the " + directionWord(direction) + " port (see '" + listCommand + "')";
    return false;
}

} // namespace companion
