// Port names in the 32-byte name field of the capability records.

#include <gtest/gtest.h>

#include <cstring>

#include "ports/layer/alsa/SequencerClient.h"

namespace {

struct NameCase {
    const char* name;
    std::string port;
    std::string field; // what the field holds up to its zero
};

class PortNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PortNames, FitTheFieldWithATerminatingZero)
{
    char field[32];
    std::memset(field, 'x', sizeof field);
    portlayer::alsa::copyPortName(GetParam().port, field);
    EXPECT_EQ(std::string(field), GetParam().field);
    for (std::size_t i = GetParam().field.size(); i < sizeof field; ++i)
        EXPECT_EQ(field[i], '\0') << "byte " << i;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, PortNames,
    ::testing::Values(NameCase{"Short", "Midi Through Port-0", "Midi Through Port-0"},
                      NameCase{"Exactly31", std::string(31, 'a'), std::string(31, 'a')},
                      NameCase{"LongerIsCutAt31", std::string(40, 'b'), std::string(31, 'b')},
                      // "é" is two bytes: cutting after its first byte would leave half a character.
                      NameCase{"CutFallsBetweenCharacters", std::string(30, 'c') + "\xC3\xA9" + "d",
                               std::string(30, 'c')},
                      NameCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
