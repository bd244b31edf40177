/*
 * Joins a DumpDocument to a TerminalDumpView that writes into two string streams, so that the
 * printed text can be compared exactly. The tests change the document, which reports to the view,
 * and then call printWindow() to write out what the view holds. Messages take another path: they
 * reach the error stream without printWindow().
 */
#include "ferrowick/cli/TerminalDumpView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "ferrowick/DumpDocument.h"

namespace ferrowick {
namespace {

std::string byteText(unsigned byte)
{
    // Room for two hex digits and the terminating zero, which is enough for values up to 0xFF.
    char text[3];
    std::snprintf(text, sizeof text, "%02x", byte);
    return text;
}

midi::event eventOf(std::initializer_list<std::uint8_t> bytes)
{
    return midi::event(bytes.begin(), bytes.end());
}

// The order of the members matters: the view is built on the streams and the document on the view,
// so each must be declared after what it refers to.
class TerminalView : public ::testing::Test {
protected:
    std::ostringstream out;
    std::ostringstream err;
    TerminalDumpView view{out, err};
    DumpDocument document{view};
};

TEST_F(TerminalView, PrintsWhatTheWindowShows)
{
    // The first message is longer than the header column shows, so only five of its eight bytes
    // appear; the second is short enough to appear whole.
    document.replaceEvents({eventOf({0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0x02, 0xF7}), eventOf({0xF0, 0xF7})});
    document.setTrackName("Bass");
    document.setTitle("bass.mid");
    document.updateView(DocumentState::Loaded);

    view.printWindow();

    EXPECT_EQ(out.str(),
              "Caption:    bass.mid\n"
              "Trackname:  Bass\n"
              "Instrument: \n"
              "Dump Type:  Korvel Presets\n"
              "\n"
              "No.    Header          Length\n"
              "0      f0 31 00 59 00  8\n"
              "1      f0 f7           2\n");
    EXPECT_TRUE(view.isEnabled(kChannelChoice));
    EXPECT_EQ(err.str(), "");
}

TEST_F(TerminalView, RowsFollowTheListUntilTheNextRefresh)
{
    document.updateView(DocumentState::Empty);
    // No updateView() follows this change, so the new row can only come from the list as it stands
    // when printing.
    document.replaceEvents({eventOf({0xF8})});
    view.printWindow();
    EXPECT_NE(out.str().find("\n0      f8              1\n"), std::string::npos) << out.str();
}

// A long list goes out in many blocks; every row arrives whole and in order.
TEST_F(TerminalView, LongListPrintsEveryRow)
{
    EventList events;
    std::string rows;
    for (std::uint32_t i = 0; i < 100'000; ++i) {
        events.push_back(eventOf({0xF0, 0x31, static_cast<std::uint8_t>(i & 0x7F), 0xF7}));
        char row[64];
        // Row 200, for example, has 200 & 0x7F = 0x48 and reads "200", "f0 31 48 f7" and the
        // length 4, padded to columns of 7 and 16.
        std::snprintf(row, sizeof row, "%-7u%-16s4\n", i, ("f0 31 " + byteText(i & 0x7F) + " f7").c_str());
        rows += row;
    }
    document.replaceEvents(std::move(events));
    document.updateView(DocumentState::Loaded);

    view.printWindow();

    const std::string printed = out.str();
    const std::size_t first = printed.find("\n0      ");
    ASSERT_NE(first, std::string::npos);
    // Compares everything from the first row to the end of the output, so a lost, doubled or split
    // row fails, as does any text after the last one.
    EXPECT_EQ(printed.substr(first + 1), rows);
}

TEST_F(TerminalView, MessagesGoToTheErrorStream)
{
    document.openDumpFile("/nonexistent-folder/dump.mid");
    // rfind() with position 0 matches only at the very start, so nothing may be printed ahead of
    // the message.
    EXPECT_EQ(err.str().rfind("Ferrowick (error): Cannot open \"dump.mid\"", 0), 0u) << err.str();
    EXPECT_EQ(out.str(), "");
}

} // namespace
} // namespace ferrowick
