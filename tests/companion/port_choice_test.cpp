#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "companion/PortChoice.h"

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
    bool selected;
    std::string error;
};

class BackendNames : public ::testing::TestWithParam<BackendCase> {};

TEST_P(BackendNames, TheSystemsOwnBackendIsTheDefaultAndTheOtherSystemsIsRefused)
{
    const BackendCase& c = GetParam();
    std::string error;
    EXPECT_EQ(selectBackend(c.option, "companion_tests", error), c.selected);
    EXPECT_EQ(error, c.error);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, BackendNames,
    ::testing::Values(BackendCase{"NoneGiven", std::nullopt, true, ""},
                      BackendCase{"SystemsOwn", COMPANION_SYSTEM_BACKEND, true, ""},
                      BackendCase{"OtherSystems", kOtherSystemBackend, false,
                                  "unknown backend '" + std::string(kOtherSystemBackend) +
                                      "' (use " COMPANION_SYSTEM_BACKEND " or simulated)"},
                      BackendCase{"Unknown", "jack", false, "unknown backend 'jack' (use " COMPANION_SYSTEM_BACKEND
                                                            " or simulated)"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
} // namespace companion
