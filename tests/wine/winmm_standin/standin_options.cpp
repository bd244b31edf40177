#include "standin_options.h"

#include <windows.h>

#include <cstdlib>

namespace standin {
namespace {

// The process's own environment, which a test may set before the first
// MIDI call (the C runtime's copy may differ).
std::string variable(const char* name)
{
    char value[1024];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

Fault faultNamed(const std::string& name)
{
    // clang-format off
    static constexpr struct { const char* name; Fault fault; } kFaults[] = {
        {"drop", Fault::Drop}, {"alter", Fault::Alter}, {"insert", Fault::Insert},
        {"remove", Fault::Remove}, {"synchronous", Fault::Synchronous},
    };
    // clang-format on
    for (const auto& entry : kFaults)
        if (name == entry.name)
            return entry.fault;
    return Fault::None;
}

} // namespace

Options readOptions()
{
    Options options;
    if (const long ports = std::strtol(variable("WINMM_STANDIN_PORTS").c_str(), nullptr, 10); ports > 0 && ports < 16)
        options.ports = static_cast<unsigned>(ports);
    options.instant = variable("WINMM_STANDIN_RATE") == "instant";
    options.fault = faultNamed(variable("WINMM_STANDIN_FAULT"));
    if (const std::string at = variable("WINMM_STANDIN_FAULT_AT"); !at.empty())
        options.faultAt = std::strtoull(at.c_str(), nullptr, 10);
    options.playFile = variable("WINMM_STANDIN_PLAY");
    return options;
}

} // namespace standin
