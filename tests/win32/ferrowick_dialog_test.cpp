// Ferrowick's native dialog under Wine (or Windows), on the simulated Korvel:
// the controls where the template puts them and where a larger window moves
// them, the state after start, and the whole round of Receive, Save As,
// Clear, Open and Transmit, clicked through the dialog's own messages and
// read back from its controls.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <thread>
#include <fstream>

#include "dumps/SampleDump.h"
#include "ferrowick/SimulatedKorvel.h"
#include "ferrowick/dialog_layout.h"
#include "ferrowick/win32/Controller.h"
#include "ferrowick/window_texts.h"
#include "files/FileNames.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "ports/layer/simulated/SimulatedInstrument.h"
#include "tests/win32/DialogDriver.h"
#include "win32/DialogTemplate.h"

using namespace ferrowick;
using namespace win32test;

namespace {

class FerrowickDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { installSimulatedKorvel(); }
    void SetUp() override
    {
        if (!windowsCanShow())
            GTEST_SKIP() << "no X display for Wine's windows";
        running = std::make_unique<RunningDialog<Controller>>(dialog);
        ASSERT_TRUE(running->up) << "the dialog did not come up";
        window = running->window();
    }
    void TearDown() override { running.reset(); }

    bool enabled(int id) const { return IsWindowEnabled(GetDlgItem(window, id)) != FALSE; }
    int rowCount() const { return static_cast<int>(SendDlgItemMessageW(window, kEventsList, LVM_GETITEMCOUNT, 0, 0)); }
    std::string cell(int row, int column) const
    {
        wchar_t text[64] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 64;
        SendDlgItemMessageW(window, kEventsList, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                            reinterpret_cast<LPARAM>(&item));
        return utf8(text);
    }
    bool resting()
    {
        bool busy = true;
        dialog.runOnUi([&] { busy = dialog.document().state() == DocumentState::Busy; });
        return !busy;
    }
    // Receive on the simulated Korvel, which sends its dump 2 s after input starts.
    void receive()
    {
        click(window, kReceiveButton);
        ASSERT_TRUE(waitUntil([&] { return rowCount() == 4 && resting(); })) << "no dump arrived";
    }

    Controller dialog;
    std::unique_ptr<RunningDialog<Controller>> running;
    HWND window = nullptr;
};

TEST_F(FerrowickDialog, ControlsSitWhereTheTemplatePutsThem)
{
    expectControlsWhereTheTemplatePutsThem(window, mainDialogLayout(), kPictureId);

    // The about box, from the system menu's last item.
    UINT command = 0;
    EXPECT_EQ(lastSystemMenuItem(window, &command), "&About Ferrowick...");
    PostMessageW(window, WM_SYSCOMMAND, command, 0);
    const HWND about = waitForBox("About Ferrowick");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(itemText(about, kVersionText), "Version 3.5");
    screenshot("ferrowick-about");
    expectControlsWhereTheTemplatePutsThem(about, aboutBoxLayout(), kPictureId);
    EXPECT_FALSE(resizable(about));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(about, IDOK))); // the default button is hidden
    // Enter ends it, though its button is hidden.
    PostMessageW(about, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(about); }));
}

// A larger window gives its room to the events list and what lies right of
// it or below it; the template's size is the smallest; the columns keep
// their widths, as in the Qt window.
TEST_F(FerrowickDialog, GrowsWithTheRoomGoingToTheListAndShrinksNoFurtherThanTheTemplate)
{
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_THICKFRAME);
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_MAXIMIZEBOX);
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_MINIMIZEBOX) << "a window that grows can be put away too";
    dialog.runOnUi([&] {
        EventList events;
        for (int round = 0; round < 50; ++round)
            for (const midi::event& message : dumps::sampleKorvelPresetDump())
                events.push_back(message);
        dialog.document().replaceEvents(std::move(events));
        dialog.document().updateView(DocumentState::Loaded);
    });
    const HWND list = GetDlgItem(window, kEventsList);
    const auto rowsInSight = [&] { return static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0)); };
    const auto columnWidths = [&] {
        std::vector<int> widths;
        for (int column = 0; column < 3; ++column)
            widths.push_back(static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0)));
        return widths;
    };
    const auto windowSize = [&] {
        RECT r;
        GetWindowRect(window, &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    };
    const SIZE templateWindow = windowSize();
    const int rowsBefore = rowsInSight();
    const std::vector<int> widthsBefore = columnWidths();
    expectControlsStretched(window, mainDialogLayout()); // at the template size: the template's places

    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 900, 650, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_EQ(windowSize().cx, 900);
    EXPECT_EQ(windowSize().cy, 650);
    expectControlsStretched(window, mainDialogLayout());
    RECT row{};
    row.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    ASSERT_GT(row.bottom - row.top, 0);
    EXPECT_GE(rowsInSight(), rowsBefore + (650 - templateWindow.cy) / (row.bottom - row.top) - 1) << rowsBefore;
    EXPECT_EQ(columnWidths(), widthsBefore);
    screenshot("ferrowick-larger");

    // Maximized, and back.
    ShowWindow(window, SW_MAXIMIZE);
    EXPECT_GT(windowSize().cx, 900);
    expectControlsStretched(window, mainDialogLayout());
    screenshot("ferrowick-maximized");
    ShowWindow(window, SW_RESTORE);
    EXPECT_EQ(windowSize().cx, 900);
    // Smaller again, though still above the template: nothing left behind.
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    expectControlsStretched(window, mainDialogLayout());
    screenshot("ferrowick-shrunk");

    // Never smaller than the template; there, every control is as built.
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_EQ(windowSize().cx, templateWindow.cx);
    EXPECT_EQ(windowSize().cy, templateWindow.cy);
    expectControlsWhereTheTemplatePutsThem(window, mainDialogLayout(), kPictureId);
    expectControlsStretched(window, mainDialogLayout());
    EXPECT_EQ(rowsInSight(), rowsBefore);
}

TEST_F(FerrowickDialog, StartsWithAnEmptyDocument)
{
    screenshot("ferrowick-empty");
    EXPECT_EQ(windowText(window), "empty.mid - simulated MIDI, no hardware");
    for (int field : {kTrackNameField, kInstrumentField, kDumpTypeField, kStatusText})
        EXPECT_EQ(itemText(window, field), "") << field;
    EXPECT_EQ(itemText(window, kVersionText), "Version 3.5");
    EXPECT_EQ(rowCount(), 0);
    EXPECT_TRUE(enabled(kOpenButton));
    EXPECT_TRUE(enabled(kReceiveButton));
    for (int id : {kSaveAsButton, kClearButton, kTransmitButton, kChannelChoice})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_EQ(itemText(window, kChannelChoice), "1");
    EXPECT_EQ(itemText(window, kInputPortChoice), "Simulated MIDI In");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, kProgressBar)));
    EXPECT_EQ(GetDlgCtrlID(GetFocus()) == kTrackNameField || GetFocus() == nullptr, true);

    // Enter in the Trackname field does nothing; the dialog stays.
    SendMessageW(window, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(FerrowickDialog, ReceiveSaveClearOpenAndTransmit)
{
    click(window, kReceiveButton);
    // Escape while receiving is ignored.
    ASSERT_TRUE(waitUntil([&] { return !resting(); }));
    screenshot("ferrowick-receiving");
    SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(IsWindow(window));
    ASSERT_TRUE(waitUntil([&] { return rowCount() == 4 && resting(); })) << "no dump arrived";

    const EventList sample = dumps::sampleKorvelPresetDump();
    EXPECT_EQ(itemText(window, kDumpTypeField), "Korvel Presets");
    EXPECT_EQ(windowText(window), "*untitled.mid - simulated MIDI, no hardware"); // not saved yet
    // The texts a reception fills in are hints, shown as the fields' cues, never as their text.
    for (const auto& [field, placeholder] :
         {std::pair{kTrackNameField, kTrackNamePlaceholder}, std::pair{kInstrumentField, kInstrumentPlaceholder}}) {
        EXPECT_EQ(itemText(window, field), "") << field;
        wchar_t cue[32] = {};
        SendDlgItemMessageW(window, field, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 32);
        EXPECT_EQ(std::wstring(cue), std::wstring(placeholder, placeholder + std::strlen(placeholder))) << field;
    }
    screenshot("ferrowick-loaded");
    EXPECT_EQ(cell(0, 0), "0");
    EXPECT_EQ(cell(3, 2), std::to_string(sample[3].size()));
    EXPECT_EQ(cell(0, 1).substr(0, 2), "f0");
    EXPECT_TRUE(enabled(kSaveAsButton));
    EXPECT_TRUE(enabled(kTransmitButton));

    // Save As, Clear, Open: a file name beyond the ANSI code page.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / L"ferrowick-win32-\u00e9\u4e2d";
    std::filesystem::create_directories(folder);
    const std::string path = files::utf8FromPath(folder / L"korvel-\u00fc.mid");
    dialog.runOnUi([&] { dialog.saveDumpFile(path); });
    EXPECT_TRUE(std::filesystem::exists(files::pathFromUtf8(path)));
    EXPECT_EQ(windowText(window), "korvel-\u00fc.mid - simulated MIDI, no hardware");
    // Typing in a field makes the saved dump unsaved again.
    SetDlgItemTextW(window, kTrackNameField, L"edited");
    EXPECT_EQ(windowText(window), "*korvel-\u00fc.mid - simulated MIDI, no hardware");
    dialog.runOnUi([&] { dialog.saveDumpFile(path); });
    EXPECT_EQ(windowText(window), "korvel-\u00fc.mid - simulated MIDI, no hardware");
    click(window, kClearButton);
    EXPECT_EQ(rowCount(), 0);
    dialog.runOnUi([&] { dialog.openDumpFile(path); });
    EXPECT_EQ(rowCount(), 4);
    EXPECT_EQ(itemText(window, kDumpTypeField), "Korvel Presets");

    // Transmit on channel 5; the "Ready?" box first cancelled, then answered.
    SendDlgItemMessageW(window, kChannelChoice, CB_SETCURSEL, 4, 0);
    click(window, kTransmitButton);
    HWND ready = waitForBox("Ready?");
    ASSERT_NE(ready, nullptr);
    EXPECT_NE(boxText(ready).find("Korvel"), std::string::npos) << boxText(ready);
    screenshot("ferrowick-ready");
    PostMessageW(ready, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(waitUntil([&] { return resting(); }));
    EXPECT_EQ(itemText(window, kStatusText), kNotSentStatus); // Cancel: nothing went out

    click(window, kTransmitButton);
    ready = waitForBox("Ready?");
    ASSERT_NE(ready, nullptr);
    PostMessageW(ready, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(ready) && resting(); }));
    EXPECT_EQ(itemText(window, kStatusText), "Simulated Korvel: every byte received");
    screenshot("ferrowick-transmitted");
    std::filesystem::remove_all(folder);
}

TEST_F(FerrowickDialog, AnUnsavedDumpIsNotLostByEscapeAndStopEndsATransmission)
{
    receive();
    EXPECT_EQ(windowText(window).substr(0, 1), "*"); // the caption's unsaved mark
    // Escape asks; Cancel keeps the dialog and the dump.
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    HWND question = waitForBox(kApplicationCaption);
    ASSERT_NE(question, nullptr) << "no question before the dump went";
    screenshot("ferrowick-unsaved");
    EXPECT_NE(boxText(question).find(kUnsavedDumpQuestion), std::string::npos) << boxText(question);
    PostMessageW(question, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(question); }));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(rowCount(), 4);

    // Transmit's button is Stop while the transmission runs: here a minute's
    // pause before the second message, which the Stop cuts short.
    dialog.runOnUi([&] {
        EventList events = dialog.document().events();
        events[1].m_offset = 60;
        dialog.document().replaceEvents(std::move(events));
        dialog.document().updateView(DocumentState::Loaded);
    });
    click(window, kTransmitButton);
    const HWND ready = waitForBox("Ready?");
    ASSERT_NE(ready, nullptr);
    PostMessageW(ready, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitUntil([&] { return itemText(window, kTransmitButton) == kStopText; }));
    EXPECT_TRUE(enabled(kTransmitButton));
    // The status line beside the bar: how far, and the time left.
    ASSERT_TRUE(waitUntil([&] { return itemText(window, kStatusText).find(" left") != std::string::npos; }))
        << "no time left: '" << itemText(window, kStatusText) << "'";
    EXPECT_NE(itemText(window, kStatusText).find('%'), std::string::npos) << itemText(window, kStatusText);
    screenshot("ferrowick-transmitting");
    click(window, kTransmitButton);
    const HWND stopped = waitForBox(kApplicationCaption);
    ASSERT_NE(stopped, nullptr) << "no word that the transmission stopped";
    EXPECT_NE(boxText(stopped).find("Stopped after"), std::string::npos) << boxText(stopped);
    PostMessageW(stopped, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitUntil([&] { return resting(); }));
    EXPECT_EQ(itemText(window, kTransmitButton), kTransmitText);
}

TEST_F(FerrowickDialog, ByteViewShowsAMessagesBytes)
{
    receive();
    const std::size_t size = dumps::sampleKorvelPresetDump()[1].size();
    // The box is modal: it runs on the dialog's thread while another thread waits for it.
    std::thread opener([&] { dialog.runOnUi([&] { dialog.showBytes(1); }); });
    const HWND box = waitForBox("Message 1: " + std::to_string(size) + " bytes");
    if (box) {
        const std::string bytes = itemText(box, 100);
        EXPECT_EQ(bytes.substr(0, 13), "00000000  f0 ") << bytes;
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), static_cast<long>((size + 15) / 16 - 1));
        screenshot("ferrowick-bytes");
        PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    }
    opener.join();
    ASSERT_NE(box, nullptr) << "no byte view";
}

// Closing (Escape, the close box) and Clear with a received dump not yet
// saved: the dialog asks, and the dump goes only on Discard or a Save that
// worked.
struct UnsavedDumpCase {
    const char* name;
    UINT message; // posted to the dialog: WM_CLOSE, or WM_COMMAND with `command`
    int command;
    int answer;     // the question's button: IDYES (Save), IDNO (Discard), IDCANCEL
    bool saveWorks; // with IDYES: a name typed into the Save As box, else that box cancelled
    bool dumpGoes;  // the dialog closes, or Clear empties it
};

class FerrowickUnsavedDump : public FerrowickDialog, public ::testing::WithParamInterface<UnsavedDumpCase> {};

// The Save As box's file name field, whichever form the system shows.
HWND fileNameField(HWND box)
{
    for (int id : {0x47c, 0x480}) // cmb13, edt1
        if (const HWND field = GetDlgItem(box, id))
            return field;
    return nullptr;
}

TEST_P(FerrowickUnsavedDump, AsksBeforeTheDumpGoes)
{
    const UnsavedDumpCase& c = GetParam();
    receive();
    const bool clearing = c.command == kClearButton;
    PostMessageW(window, c.message, c.message == WM_COMMAND ? static_cast<WPARAM>(c.command) : 0, 0);
    const HWND question = waitForBox(kApplicationCaption);
    ASSERT_NE(question, nullptr) << "no question";
    EXPECT_NE(boxText(question).find(kUnsavedDumpQuestion), std::string::npos) << boxText(question);
    screenshot(std::string("ferrowick-unsaved-") + c.name);
    PostMessageW(question, WM_COMMAND, static_cast<WPARAM>(c.answer), 0);

    const std::filesystem::path file = std::filesystem::temp_directory_path() / (std::string("fw-") + c.name + ".mid");
    std::filesystem::remove(file);
    if (c.answer == IDYES) {
        const HWND saveBox = waitForBox("Save As");
        ASSERT_NE(saveBox, nullptr) << "no Save As box";
        if (c.saveWorks) {
            ASSERT_NE(fileNameField(saveBox), nullptr);
            SetWindowTextW(fileNameField(saveBox), file.wstring().c_str());
        }
        PostMessageW(saveBox, WM_COMMAND, c.saveWorks ? IDOK : IDCANCEL, 0);
        ASSERT_TRUE(waitUntil([&] { return !IsWindow(saveBox); })) << "the Save As box stayed";
    }

    if (c.dumpGoes && !clearing) {
        EXPECT_TRUE(waitUntil([&] { return dialog.window() == nullptr; })) << "the dialog stayed";
    } else if (c.dumpGoes) {
        EXPECT_TRUE(waitUntil([&] { return rowCount() == 0; })) << "the dump stayed";
        EXPECT_EQ(windowText(window), "empty.mid - simulated MIDI, no hardware");
    } else {
        EXPECT_TRUE(waitUntil([&] { return !IsWindow(question); }));
        EXPECT_TRUE(IsWindow(window));
        EXPECT_EQ(rowCount(), 4);
        EXPECT_EQ(windowText(window), "*untitled.mid - simulated MIDI, no hardware");
    }
    EXPECT_EQ(std::filesystem::exists(file), c.saveWorks);
    std::filesystem::remove(file);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, FerrowickUnsavedDump, ::testing::Values(
    UnsavedDumpCase{"closebox-discard",  WM_CLOSE,   0,            IDNO,     false, true},
    UnsavedDumpCase{"escape-save-fails", WM_COMMAND, IDCANCEL,     IDYES,    false, false},
    UnsavedDumpCase{"closebox-save",     WM_CLOSE,   0,            IDYES,    true,  true},
    UnsavedDumpCase{"clear-cancel",      WM_COMMAND, kClearButton, IDCANCEL, false, false},
    UnsavedDumpCase{"clear-discard",     WM_COMMAND, kClearButton, IDNO,     false, true},
    UnsavedDumpCase{"clear-save",        WM_COMMAND, kClearButton, IDYES,    true,  true}),
    [](const ::testing::TestParamInfo<UnsavedDumpCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });
// clang-format on

// While idle, the lists follow ports that come and go, the chosen one kept
// by its name, and Receive follows whether there is an input port.
TEST_F(FerrowickDialog, PortListsFollowThePortsWhileIdle)
{
    using portlayer::simulated::PortSetup;
    using Names = std::vector<std::string>;
    struct Step {
        const char* what;
        std::vector<PortSetup> inputs;
        Names inputList;
        const char* chosenInput;
        bool receiveEnabled;
    };
    // clang-format off
    const Step steps[] = {
        {"ports plugged in before the chosen one",
         {{"USB In"}, {"Other In"}, {"Simulated MIDI In"}},
         {"USB In", "Other In", "Simulated MIDI In"}, "Simulated MIDI In", true},
        {"every input unplugged", {}, {"no input ports detected"}, "no input ports detected", false},
        {"a port back", {{"Simulated MIDI In"}}, {"Simulated MIDI In"}, "Simulated MIDI In", true},
    };
    // clang-format on
    ASSERT_NE(portlayer::simulated::installedInstrument(), nullptr);
    portlayer::simulated::SimulatedBackend& backend = portlayer::simulated::installedInstrument()->ports();
    const std::vector<PortSetup> outputs = {{"Simulated MIDI Out"}};
    // The second input chosen first: the refresh is to keep it.
    backend.configure({outputs, {{"Other In"}, {"Simulated MIDI In"}}, {}});
    ASSERT_TRUE(waitUntil([&] { return choiceItems(window, kInputPortChoice).size() == 2; })) << "no refresh";
    SendDlgItemMessageW(window, kInputPortChoice, CB_SETCURSEL, 1, 0);
    for (const Step& step : steps) {
        backend.configure({outputs, step.inputs, {}});
        EXPECT_TRUE(waitUntil([&] { return choiceItems(window, kInputPortChoice) == step.inputList; })) << step.what;
        EXPECT_EQ(itemText(window, kInputPortChoice), step.chosenInput) << step.what;
        EXPECT_TRUE(waitUntil([&] { return enabled(kReceiveButton) == step.receiveEnabled; })) << step.what;
    }
    EXPECT_EQ(choiceItems(window, kOutputPortChoice), Names{"Simulated MIDI Out"});
    screenshot("ferrowick-ports-refreshed");
}

} // namespace
