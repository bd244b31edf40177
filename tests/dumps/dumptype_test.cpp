/*
 * Checks what a dump type object reports: its name and prompts, and the length, header and
 * printout for the rows of an event list that it refers to but does not own. The name is settled
 * at construction, while counts, lengths and headers follow the list at each call. eventHeader
 * also remembers the last header that was not empty, and print shows it, so the order of calls
 * matters in the tests of the rows.
 */
#include "dumps/create_dumptype.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/dumps/event_bytes.h"

namespace {

// How a stream writes a pointer differs between standard libraries, so the expected text is made
// by the same means instead of being spelled out.
std::string addressText(const void* address)
{
    std::ostringstream text;
    text << address;
    return text.str();
}

TEST(Catalogue, EmptyDumpHasNothingToShow)
{
    const EventList events;
    const EmptyDump dump(events);
    EXPECT_EQ(dump.name(), "");
    EXPECT_EQ(dump.transferPrompt(), "");
    EXPECT_EQ(dump.receptionPrompt(), "");
    EXPECT_FALSE(dump.hasMidiChannel());
}

TEST(Catalogue, PromptsKeepQuotesAndLineBreaks)
{
    // The prompts do not depend on the events, so one empty list serves all these classes.
    const EventList events;
    EXPECT_EQ(KorvelOS(events).receptionPrompt(),
              "Turn your Korvel off.\nTurn it on again and after 1 second press button 1, wait for the screen\n"
              "\"Os SysEx Dump required\nwaiting for dump...\" !");
    EXPECT_EQ(TundrixPreset(events).transferPrompt(),
              "On your Tundrix please press\nMidi -> Cursor right to \"BDumpGo\" -> Enter !");
    EXPECT_EQ(PirrowOS(events).receptionPrompt(),
              "On your Pirrow please press\nMenu -> Midi -> SysEx -> OSUpt\n"
              "and wait until display reads \"Ready now for reception\" !");
    // Soundbanks are sent without asking.
    EXPECT_EQ(KorvelSoundbank(events).receptionPrompt(), "");
}

struct SoundbankNameCase {
    std::uint8_t bankByte;
    const char* korvel;
    const char* dessim;
    const char* pirrow;
};

class SoundbankNames : public ::testing::TestWithParam<SoundbankNameCase> {};

// Bits 6 and 7 are dropped first: 4B gives the same names as 0B, and FF the same as 3F. Korvel and
// Dessim share one number between two values, so 0B gives 11 / 2 + 1 = 6, while Pirrow counts each
// value, 11 + 1 = 12.
TEST_P(SoundbankNames, ComeFromBits0To5OfByte4)
{
    const SoundbankNameCase& row = GetParam();
    const EventList events{eventOf({0xF0, 0x31, 0x0D, 0x00, row.bankByte, 0xF7})};
    EXPECT_EQ(KorvelSoundbank(events).name(), row.korvel);
    EXPECT_EQ(DessimSoundbank(events).name(), row.dessim);
    EXPECT_EQ(PirrowSoundbank(events).name(), row.pirrow);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Dumps, SoundbankNames,
                         ::testing::Values(
                             SoundbankNameCase{0x00, "Korvel Soundbank S01", "Dessim Soundbank S01", "Pirrow Soundbank Bank 1"},
                             SoundbankNameCase{0x0B, "Korvel Soundbank S06", "Dessim Soundbank S06", "Pirrow Soundbank Bank 12"},
                             SoundbankNameCase{0x4B, "Korvel Soundbank S06", "Dessim Soundbank S06", "Pirrow Soundbank Bank 12"},
                             SoundbankNameCase{0x3F, "Korvel Soundbank S32", "Dessim Soundbank S32", "Pirrow Soundbank Bank 64"},
                             SoundbankNameCase{0xFF, "Korvel Soundbank S32", "Dessim Soundbank S32", "Pirrow Soundbank Bank 64"}));
// clang-format on

TEST(Catalogue, SoundbankWithoutBankByteReadsNothingBeyondTheEvent)
{
    // Four bytes end just before the bank byte, so the name comes without a number.
    const EventList shortFirst{eventOf({0xF0, 0x31, 0x0D, 0x00})};
    EXPECT_EQ(KorvelSoundbank(shortFirst).name(), "Korvel Soundbank");
    const EventList none;
    EXPECT_EQ(PirrowSoundbank(none).name(), "Pirrow Soundbank");
}

// The object reads the caller's list as it is now; only the name is fixed.
class DumptypeRows : public ::testing::Test {
protected:
    // Must stay declared above dumptype: members are built in this order and destroyed in reverse,
    // so the list is there for as long as the object refers to it. The rows hold 8, 3, 2, 1 and 0
    // bytes.
    EventList events{eventOf({0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0x02, 0xF7}), eventOf({0xF0, 0x31, 0xF7}),
                     eventOf({0xF0, 0x0A}), eventOf({0xF7}), midi::event{}};
    std::unique_ptr<BrelkinDumptype> dumptype = createDumptype(events);
};

TEST_F(DumptypeRows, HeaderShowsAtMostMaxBytesAsLowercaseHex)
{
    EXPECT_EQ(dumptype->eventHeader(0, 5), "f0 31 00 59 00");
    EXPECT_EQ(dumptype->eventHeader(0, 1), "f0");
    // A limit above the message's length is no error; the header just ends with the message.
    EXPECT_EQ(dumptype->eventHeader(0, 100), "f0 31 00 59 00 01 02 f7");
    EXPECT_EQ(dumptype->eventHeader(1, 5), "f0 31 f7");
    EXPECT_EQ(dumptype->eventHeader(2, 5), "f0 0a");
    EXPECT_EQ(dumptype->eventHeader(3, 5), "f7");
}

TEST_F(DumptypeRows, LengthAndHeaderBeyondTheListOrOfAnEmptyEvent)
{
    EXPECT_EQ(dumptype->eventLength(0), 8u);
    EXPECT_EQ(dumptype->eventLength(4), 0u);
    // The count is 5 and the last row is 4, so this is the first index beyond the list.
    EXPECT_EQ(dumptype->eventLength(dumptype->eventCount()), 0u);

    // Called only for its side effect: it leaves f0 31 f7 as the remembered header, which the two
    // empty results below must not replace.
    dumptype->eventHeader(1, 5);
    EXPECT_EQ(dumptype->eventHeader(dumptype->eventCount(), 5), "");
    EXPECT_EQ(dumptype->eventHeader(4, 5), "");
    // The last real header is kept.
    EXPECT_NE(dumptype->print().find("m_header: f0 31 f7\n"), std::string::npos);
}

TEST_F(DumptypeRows, FollowTheListWhileTheNameStays)
{
    ASSERT_EQ(dumptype->name(), "Korvel Presets");
    // An object working on its own copy of the list would still report five events.
    events.push_back(eventOf({0x90, 0x40, 0x7F}));
    EXPECT_EQ(dumptype->eventCount(), 6u);
    EXPECT_EQ(dumptype->eventLength(5), 3u);
    EXPECT_EQ(dumptype->eventHeader(5, 5), "90 40 7f");
    // 55 in byte 3 is Ombrel's model, so a new createDumptype call would choose another class; the
    // existing object keeps its own.
    events.front()[3] = 0x55;
    EXPECT_EQ(dumptype->name(), "Korvel Presets");
}

TEST_F(DumptypeRows, PrintNamesObjectListAndLastHeader)
{
    dumptype->eventHeader(0, 5);
    // The second address is that of the fixture's list, which shows that the object holds no copy.
    const std::string expected = "BrelkinDumptype < " + addressText(dumptype.get()) +
                                 " >\n&m_dump: " + addressText(&events) + "\nm_header: f0 31 00 59 00\n";
    EXPECT_EQ(dumptype->print(), expected);
}

} // namespace
