/*
 * Feeds event lists to createDumptype and checks the class it picks, along with the name, channel
 * flag and event count. The rows pin the order of the decisions: an empty list, then the maker's
 * 31 in byte 1 of the first event, then the model in byte 3. For models with several kinds, byte 4
 * then tells presets from operating systems. The soundbank test with 0D in byte 2 comes last and
 * takes the model from byte 3 of the second event. Messages that end too early for a test fall
 * back to the unknown dump.
 */
#include "dumps/create_dumptype.h"

#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <typeinfo>

#include "tests/dumps/event_bytes.h"

namespace {

// For the models with several kinds, these rows ignore bits 6 and 7 of byte 4. With bits 0 to 5
// clear it is a preset (40, 80, C0), with bit 4 set an operating system (10, 30, 1F), and other
// values such as 01 or 0B need the soundbank marker as well.
struct ClassificationCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* label;
    EventList events;
    // A type_index because std::type_info itself can't be copied into a row.
    std::type_index expectedClass;
    // For soundbanks the number comes from byte 4 of the first event: 05 gives S03 for Korvel and
    // Dessim (5 / 2 + 1, rounded down) but Bank 6 for Pirrow (5 + 1).
    std::string expectedName;
    // False for Ombrel and Gralto, and for empty, foreign and unknown dumps; the other models have
    // a channel in each of their kinds.
    bool expectedChannel;
};

// The rest of a message after the bytes a case cares about.
const midi::event kPresetMessage = eventOf({0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0x02, 0xF7});

// clang-format off
const ClassificationCase kCases[] = {
    {"EmptyList", {}, typeid(EmptyDump), "", false},
    {"SingleByte", {eventOf({0xF0})}, typeid(NoBrelkinDump), "NO Brelkin Dump", false},
    {"OtherMaker", {eventOf({0xF0, 0x41, 0x00, 0x00, 0x00, 0xF7})}, typeid(NoBrelkinDump), "NO Brelkin Dump", false},
    {"EmptyFirstEvent", {midi::event{}, kPresetMessage}, typeid(NoBrelkinDump), "NO Brelkin Dump", false},

    {"Ombrel", {eventOf({0xF0, 0x31, 0x00, 0x55, 0x7F, 0xF7})}, typeid(OmbrelPreset), "Ombrel Presets", false},
    {"Tundrix", {eventOf({0xF0, 0x31, 0x00, 0x56, 0x10, 0xF7})}, typeid(TundrixPreset), "Tundrix Presets", true},
    {"Fennow", {eventOf({0xF0, 0x31, 0x00, 0x57, 0x03, 0xF7})}, typeid(FennowPreset), "Fennow Presets", true},
    {"Gralto", {eventOf({0xF0, 0x31, 0x00, 0x58, 0x7F, 0xF7})}, typeid(GraltoPreset), "Gralto Presets", false},
    // A single-kind model needs no byte 4.
    {"OmbrelWithoutByte4", {eventOf({0xF0, 0x31, 0x00, 0x55})}, typeid(OmbrelPreset), "Ombrel Presets", false},

    {"KorvelPreset", {kPresetMessage}, typeid(KorvelPreset), "Korvel Presets", true},
    {"KorvelPresetBits6And7Ignored", {eventOf({0xF0, 0x31, 0x00, 0x59, 0x40, 0xF7})}, typeid(KorvelPreset), "Korvel Presets", true},
    {"KorvelOS", {eventOf({0xF0, 0x31, 0x00, 0x59, 0x10, 0xF7})}, typeid(KorvelOS), "Korvel OS", true},
    {"KorvelOSWithBankBits", {eventOf({0xF0, 0x31, 0x00, 0x59, 0x30, 0xF7})}, typeid(KorvelOS), "Korvel OS", true},
    {"HalcyraPreset", {eventOf({0xF0, 0x31, 0x00, 0x64, 0x80, 0xF7})}, typeid(HalcyraPreset), "Halcyra Presets", true},
    {"HalcyraOS", {eventOf({0xF0, 0x31, 0x00, 0x64, 0x1F, 0xF7})}, typeid(HalcyraOS), "Halcyra OS", true},
    {"PirrowPreset", {eventOf({0xF0, 0x31, 0x00, 0x66, 0x00, 0xF7})}, typeid(PirrowPreset), "Pirrow Presets", true},
    {"PirrowOS", {eventOf({0xF0, 0x31, 0x00, 0x66, 0x12, 0xF7})}, typeid(PirrowOS), "Pirrow OS", true},
    {"DessimPreset", {eventOf({0xF0, 0x31, 0x00, 0x38, 0xC0, 0xF7})}, typeid(DessimPreset), "Dessim Presets", true},
    {"DessimOS", {eventOf({0xF0, 0x31, 0x00, 0x38, 0x10, 0xF7})}, typeid(DessimOS), "Dessim OS", true},

    // Only the first event counts for presets: what follows may be anything.
    {"PresetFollowedByAnything", {kPresetMessage, eventOf({0x90, 0x40, 0x7F}), midi::event{}}, typeid(KorvelPreset),
     "Korvel Presets", true},
    // Bank bits without the soundbank marker in byte 2.
    {"KorvelBankBitsNoMarker", {eventOf({0xF0, 0x31, 0x00, 0x59, 0x01, 0xF7}), kPresetMessage},
     typeid(UnknownBrelkinDump), "UNKNOWN Brelkin Dump", false},
    {"UnknownModel", {eventOf({0xF0, 0x31, 0x00, 0x5A, 0x00, 0xF7})}, typeid(UnknownBrelkinDump),
     "UNKNOWN Brelkin Dump", false},

    {"KorvelSoundbank", {eventOf({0xF0, 0x31, 0x0D, 0x00, 0x05, 0xF7}), eventOf({0xF0, 0x31, 0x00, 0x59, 0x00})},
     typeid(KorvelSoundbank), "Korvel Soundbank S03", true},
    {"DessimSoundbank", {eventOf({0xF0, 0x31, 0x0D, 0x00, 0x05, 0xF7}), eventOf({0xF0, 0x31, 0x00, 0x38})},
     typeid(DessimSoundbank), "Dessim Soundbank S03", true},
    {"PirrowSoundbank", {eventOf({0xF0, 0x31, 0x0D, 0x00, 0x05, 0xF7}), eventOf({0xF0, 0x31, 0x00, 0x66, 0x00, 0xF7})},
     typeid(PirrowSoundbank), "Pirrow Soundbank Bank 6", true},
    {"HalcyraHasNoSoundbank", {eventOf({0xF0, 0x31, 0x0D, 0x00, 0x05, 0xF7}), eventOf({0xF0, 0x31, 0x00, 0x64, 0x00})},
     typeid(UnknownBrelkinDump), "UNKNOWN Brelkin Dump", false},
    // Operating system and preset tests come before the soundbank test.
    {"MarkerButPresetBits", {eventOf({0xF0, 0x31, 0x0D, 0x59, 0x00, 0xF7}), eventOf({0xF0, 0x31, 0x00, 0x66, 0x00})},
     typeid(KorvelPreset), "Korvel Presets", true},
    {"MarkerButOSBit", {eventOf({0xF0, 0x31, 0x0D, 0x66, 0x12, 0xF7}), eventOf({0xF0, 0x31, 0x00, 0x59, 0x00})},
     typeid(PirrowOS), "Pirrow OS", true},
    // A soundbank marker with bank bits on a several-kind model goes on to the soundbank test.
    {"KorvelBankBitsWithMarker", {eventOf({0xF0, 0x31, 0x0D, 0x59, 0x0B, 0xF7}), eventOf({0xF0, 0x31, 0x00, 0x59, 0x00})},
     typeid(KorvelSoundbank), "Korvel Soundbank S06", true},

    // Messages too short for the test that would come next: the maker's data of no known kind.
    {"MakerIdOnly", {eventOf({0xF0, 0x31})}, typeid(UnknownBrelkinDump), "UNKNOWN Brelkin Dump", false},
    {"EndsBeforeModel", {eventOf({0xF0, 0x31, 0x00})}, typeid(UnknownBrelkinDump), "UNKNOWN Brelkin Dump", false},
    {"KorvelEndsBeforeKind", {eventOf({0xF0, 0x31, 0x00, 0x59})}, typeid(UnknownBrelkinDump), "UNKNOWN Brelkin Dump",
     false},
    {"SoundbankMarkerWithoutSecondEvent", {eventOf({0xF0, 0x31, 0x0D, 0x00, 0x05, 0xF7})}, typeid(UnknownBrelkinDump),
     "UNKNOWN Brelkin Dump", false},
    {"SoundbankSecondEventTooShort", {eventOf({0xF0, 0x31, 0x0D, 0x00, 0x05, 0xF7}), eventOf({0xF0, 0x31, 0x00})},
     typeid(UnknownBrelkinDump), "UNKNOWN Brelkin Dump", false},
    {"SoundbankFirstEventWithoutBank", {eventOf({0xF0, 0x31, 0x0D, 0x00}), eventOf({0xF0, 0x31, 0x00, 0x59, 0x00})},
     typeid(UnknownBrelkinDump), "UNKNOWN Brelkin Dump", false},
};
// clang-format on

class Classification : public ::testing::TestWithParam<ClassificationCase> {};

TEST_P(Classification, PicksClassAndName)
{
    const ClassificationCase& row = GetParam();
    // Taken before createDumptype runs, as the last check needs an untouched list to compare with.
    const EventList before = row.events;
    // The object refers to this list instead of copying it, so the list must outlive it; the test
    // parameter does.
    const auto dumptype = createDumptype(row.events);
    // Has to be an ASSERT, which ends the test here: the lines below dereference the pointer.
    ASSERT_NE(dumptype, nullptr);
    // typeid of the dereferenced pointer gives the class of the object itself, not of the base the
    // pointer is declared with, so a related class does not pass.
    EXPECT_EQ(std::type_index(typeid(*dumptype)), row.expectedClass);
    EXPECT_EQ(dumptype->name(), row.expectedName);
    EXPECT_EQ(dumptype->hasMidiChannel(), row.expectedChannel);
    // Counts the whole list and not just the events that decided the class:
    // PresetFollowedByAnything expects 3, although its first event alone settles it.
    EXPECT_EQ(dumptype->eventCount(), row.events.size());
    EXPECT_EQ(row.events, before) << "classification must not change the list";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Dumps, Classification, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ClassificationCase>& info) { return info.param.label; });
// clang-format on

} // namespace
