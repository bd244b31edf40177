#include "ferrowick/cli/TerminalDumpView.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ferrowick/DumpDocument.h"

namespace ferrowick {
namespace {

midi::event eventOf(std::initializer_list<std::uint8_t> bytes)
{
    return midi::event(bytes.begin(), bytes.end());
}

class TerminalView : public ::testing::Test {
protected:
    std::ostringstream out;
    std::ostringstream err;
    TerminalDumpView view{out, err};
    DumpDocument document{view};
};

TEST_F(TerminalView, PrintsWhatTheWindowShows)
{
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
    document.replaceEvents({eventOf({0xF8})});
    view.printWindow();
    EXPECT_NE(out.str().find("\n0      f8              1\n"), std::string::npos) << out.str();
}

TEST_F(TerminalView, MessagesGoToTheErrorStream)
{
    document.openDumpFile("/nonexistent-folder/dump.mid");
    EXPECT_EQ(err.str().rfind("Ferrowick (error): Cannot open \"dump.mid\"", 0), 0u) << err.str();
    EXPECT_EQ(out.str(), "");
}

} // namespace
} // namespace ferrowick
