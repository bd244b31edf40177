// Port names in the name field of the capability records: 31 characters.

#include <gtest/gtest.h>

#include <cstring>

#include "ports/layer/alsa/SequencerClient.h"

namespace {

struct NameCase {
    const char* name;
    std::string port;
    std::string field; // what the field holds up to its zero
};

std::string repeated(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

class PortNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PortNames, FitTheFieldWithATerminatingZero)
{
    char field[portlayer::kPortNameBytes];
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
                      // Characters, not bytes: "é" is two bytes, "試" three.
                      NameCase{"CutAfter31Characters", std::string(30, 'c') + "\xC3\xA9" + "d",
                               std::string(30, 'c') + "\xC3\xA9"},
                      NameCase{"ThreeByteCharacters", repeated("\xE8\xA9\xA6", 40), repeated("\xE8\xA9\xA6", 31)},
                      NameCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
