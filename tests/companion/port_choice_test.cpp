#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "companion/PortChoice.h"
#include "ports/layer/simulated/SimulatedBackend.h"

namespace companion {
namespace {

// The other system's backend, which this one does not have.
#ifdef _WIN32
constexpr const char* kOtherSystemBackend = "alsa";
#else
constexpr const char* kOtherSystemBackend = "winmm";
#endif

struct BackendCase {
    const char* name;
    std::optional<std::string> option;
    BackendChoice choice;
    std::string error;
};

class BackendNames : public ::testing::TestWithParam<BackendCase> {};

// A backend chosen before (here the simulated one, as by a test) stays when
// the system's own is asked for: the names are what this is about.
TEST_P(BackendNames, TheSystemsOwnBackendIsTheDefaultAndTheOtherSystemsIsRefused)
{
    portlayer::simulated::install();
    const BackendCase& c = GetParam();
    std::string error;
    EXPECT_EQ(selectBackend(c.option, "companion_tests", error), c.choice);
    EXPECT_EQ(error, c.error);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, BackendNames,
    ::testing::Values(BackendCase{"NoneGiven", std::nullopt, BackendChoice::Selected, ""},
                      BackendCase{"SystemsOwn", COMPANION_SYSTEM_BACKEND, BackendChoice::Selected, ""},
                      BackendCase{"OtherSystems", kOtherSystemBackend, BackendChoice::UnknownName,
                                  "unknown backend '" + std::string(kOtherSystemBackend) +
                                      "' (use " COMPANION_SYSTEM_BACKEND " or simulated)"},
                      BackendCase{"Unknown", "jack", BackendChoice::UnknownName,
                                  "unknown backend 'jack' (use " COMPANION_SYSTEM_BACKEND " or simulated)"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The ports of a small studio, as the ALSA sequencer lists them.
const std::vector<PortEntry> kOutputs = {
    {"Midi Through Port-0", "14:0"},  {"UM-ONE MIDI 1", "20:0"}, {"Virtual Raw MIDI 1-0", "24:0"},
    {"Virtual Raw MIDI 1-1", "25:0"}, {"MIDI", "28:0"},
};

struct ResolveCase {
    const char* name;
    std::string text;
    std::optional<std::uint16_t> port; // none: refused with `error`
    std::string error;
};

class Resolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, ByNumberNamePartOrClientPort)
{
    const ResolveCase& c = GetParam();
    std::uint16_t port = 99;
    std::string error;
    const bool found = resolvePort(c.text, kOutputs, PortDirection::Output, "ferrowick-cli ports", port, error);
    EXPECT_EQ(found, c.port.has_value()) << error;
    if (c.port) {
        EXPECT_EQ(port, *c.port);
    }
    EXPECT_EQ(error, c.error);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Resolve,
    ::testing::Values(
        ResolveCase{"Number", "1", 1, ""},
        ResolveCase{"NumberBeyondTheList", "5", std::nullopt,
                    "there is no output port 5: the output ports are 0 to 4 (see 'ferrowick-cli ports')"},
        ResolveCase{"NamePartInAnyCase", "um-one", 1, ""},
        ResolveCase{"NamePartWithBlank", "Raw MIDI 1-1", 3, ""},
        ResolveCase{"ClientPort", "24:0", 2, ""},
        ResolveCase{"ClientPortNotThere", "24:1", std::nullopt,
                    "there is no output port at 24:1 (see 'ferrowick-cli ports')"},
        // "MIDI" is a whole name, and also a part of four longer ones.
        ResolveCase{"WholeNameWins", "midi", 4, ""},
        ResolveCase{"Ambiguous", "Virtual", std::nullopt,
                    "'Virtual' names 2 output ports; give more of the name, the number or the client:port:\n"
                    "  2  24:0  Virtual Raw MIDI 1-0\n"
                    "  3  25:0  Virtual Raw MIDI 1-1"},
        ResolveCase{"NoSuchName", "Korg", std::nullopt, "no output port's name holds 'Korg' (see 'ferrowick-cli ports')"},
        ResolveCase{"Empty", "", std::nullopt, "no output port's name holds '' (see 'ferrowick-cli ports')"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
} // namespace companion
