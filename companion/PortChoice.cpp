#include "companion/PortChoice.h"

#include <charconv>
#include <ostream>

#include "companion/printable_text.h"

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

void printList(std::ostream& out, PortDirection direction, const char* option)
{
    const std::uint16_t count = portCount(direction);
    out << (direction == PortDirection::Input ? "Input" : "Output") << " ports (" << option << " N):\n";
    if (count == 0)
        out << "  no " << directionWord(direction) << " ports detected\n";
    for (std::uint16_t i = 0; i < count; ++i)
        out << "  " << i << "  " << printableText(portName(direction, i)) << "\n";
}

} // namespace

bool selectBackend(const std::optional<std::string>& name, const char* programName, std::string& error)
{
    if (!name || *name == COMPANION_SYSTEM_BACKEND) {
        portlayer::installSystemBackend(programName);
        return true;
    }
    if (*name == "simulated") {
        portlayer::simulated::installLoopback();
        return true;
    }
    error = "unknown backend '" + *name + "' (use " COMPANION_SYSTEM_BACKEND " or simulated)";
    return false;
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

bool parsePortNumber(const std::string& text, PortDirection direction, const std::string& listCommand,
                     std::uint16_t& port, std::string& error)
{
    const char* word = directionWord(direction);
    unsigned number = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (failure != std::errc() || end != text.data() + text.size() || text.empty()) {
        error = "bad " + std::string(word) + " port number '" + text + "'";
        return false;
    }
    const std::uint16_t count = portCount(direction);
    if (number >= count) {
        error = "there is no " + std::string(word) + " port " + text + ": " +
                (count == 0   ? "no " + std::string(word) + " ports detected"
                 : count == 1 ? "the only " + std::string(word) + " port is 0"
                              : "the " + std::string(word) + " ports are 0 to " + std::to_string(count - 1)) +
                " (see '" + listCommand + "')";
        return false;
    }
    port = static_cast<std::uint16_t>(number);
    return true;
}

bool parsePortOption(const std::optional<std::string>& text, const char* option, PortDirection direction,
                     const std::string& listCommand, std::uint16_t& port, std::string& error)
{
    if (text)
        return parsePortNumber(*text, direction, listCommand, port, error);
    error = "missing --" + std::string(option) + ", the " + directionWord(direction) + " port number (see '" +
            listCommand + "')";
    return false;
}

} // namespace companion
