// Loopwarden's native dialog under Wine (or Windows), on a simulated
// loopback cable: the controls where the template puts them, the state after
// start, and a whole test clicked through to its verdict box.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "loopwarden/TesterView.h"
#include "loopwarden/dialog_layout.h"
#include "loopwarden/win32/Controller.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "tests/win32/DialogDriver.h"
#include "win32/DialogTemplate.h"

using namespace loopwarden;
using namespace win32test;

namespace {

// Each test gets a fresh dialog and window, while the simulated backend is one object shared by
// the whole suite. Whatever a test does to the backend therefore outlasts it, and SetUp has to put
// it right for the next.
class LoopwardenDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { backend = &portlayer::simulated::install(); }
    void SetUp() override
    {
        // Runs before the dialog comes up, so the dialog starts on the plain loopback ports.
        // Without it a test could inherit the ports or the cable fault set by the one before: the
        // verdict test ends with a cable that drops a byte.
        backend->configure(portlayer::simulated::loopbackSetup(portlayer::simulated::kInstant));
        if (!windowsCanShow())
            GTEST_SKIP() << "no X display for Wine's windows";
        running = std::make_unique<RunningDialog<Controller>>(dialog, std::string());
        ASSERT_TRUE(running->up) << "the dialog did not come up";
        window = running->window();
    }
    // Also runs after a skipped SetUp, when running is still null; reset then does nothing.
    void TearDown() override { running.reset(); }

    bool startEnabled() const { return IsWindowEnabled(GetDlgItem(window, kStartTestButton)) != FALSE; }

    static portlayer::simulated::SimulatedBackend* backend;
    // Declared before running, and so destroyed after it: the controller outlives the object that
    // was given it.
    Controller dialog;
    std::unique_ptr<RunningDialog<Controller>> running;
    HWND window = nullptr;
};

portlayer::simulated::SimulatedBackend* LoopwardenDialog::backend = nullptr;

TEST_F(LoopwardenDialog, ControlsSitWhereTheTemplatePutsThem)
{
    expectControlsWhereTheTemplatePutsThem(window, mainDialogLayout(), kPictureId);
    // Nothing in it would use more room: it keeps the template's size.
    EXPECT_FALSE(resizable(window));
    // Filled with the menu item's command id, which is then posted back as if the item had been
    // picked. Posting returns at once, leaving this thread free to wait for the box.
    UINT command = 0;
    EXPECT_EQ(lastSystemMenuItem(window, &command), "&About Loopwarden...");
    PostMessageW(window, WM_SYSCOMMAND, command, 0);
    const HWND about = waitForBox("About Loopwarden");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(itemText(about, kVersionText), "Version 1.2");
    screenshot("loopwarden-about");
    expectControlsWhereTheTemplatePutsThem(about, aboutBoxLayout(), kPictureId);
    EXPECT_FALSE(resizable(about));
    PostMessageW(about, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(about); }));
}

TEST_F(LoopwardenDialog, StartsIdleWithTheManualAndThePorts)
{
    screenshot("loopwarden-idle");
    EXPECT_EQ(windowText(window), "Loopwarden");
    EXPECT_EQ(itemText(window, kVersionText), "Version 1.2");
    EXPECT_EQ(itemText(window, kManualText), kManual);
    EXPECT_EQ(itemText(window, kStatusText), "");
    EXPECT_EQ(itemText(window, kOutputPortList), "Simulated MIDI Out");
    EXPECT_EQ(itemText(window, kInputPortList), "Simulated MIDI In");
    EXPECT_EQ(IsDlgButtonChecked(window, kRandomPatternBox), BST_UNCHECKED);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, kProgressBar)));
    EXPECT_TRUE(startEnabled());
    // Sent rather than posted, so the dialog has finished with the command before the next line
    // looks at the window.
    SendMessageW(window, WM_COMMAND, IDOK, 0); // Enter: nothing
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(LoopwardenDialog, StartTestRunsToTheVerdictAndBackToIdle)
{
    using portlayer::simulated::Fault;
    // The faults go onto the cable; the other fields are the expected caption, a part of the
    // expected box text and the screenshot's name. One dropped byte, for instance, must be
    // reported as "1 byte shorter".
    struct Case {
        std::vector<Fault> faults;
        const char* caption;
        const char* text;
        const char* screenshotName;
    };
    const Case cases[] = {
        {{}, "No Problems with Brelkin SysEx Dumps", "Now you can use the tested MIDI interface", "loopwarden-passed"},
        {{Fault::dropByte(1000)}, "Problems with Brelkin SysEx Dumps", "1 byte shorter", "loopwarden-failed"},
    };
    // Clicked once, ahead of the loop, so both rounds run with the box as this click leaves it.
    SendDlgItemMessageW(window, kRandomPatternBox, BM_CLICK, 0, 0);
    for (const Case& c : cases) {
        // Built anew each round, so one case's faults cannot carry over into the next.
        portlayer::simulated::Setup setup = portlayer::simulated::loopbackSetup(portlayer::simulated::kInstant);
        setup.cables.front().faults = c.faults;
        backend->configure(setup);
        // A fast double click starts one test.
        click(window, kStartTestButton);
        click(window, kStartTestButton);
        // Checked without waiting: the test must already be running when the clicks return.
        EXPECT_TRUE(dialog.isTestRunning());
        // Escape during the test does nothing.
        SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(IsWindow(window));

        const HWND verdict = waitForBox(c.caption);
        ASSERT_NE(verdict, nullptr) << "no verdict box " << c.caption;
        EXPECT_NE(boxText(verdict).find(c.text), std::string::npos) << boxText(verdict);
        screenshot(c.screenshotName);
        PostMessageW(verdict, WM_COMMAND, IDOK, 0);
        // The OK was only posted, so the dialog returns to idle some time later. The next round
        // changes the cable and clicks Start Test again, which needs both conditions to hold
        // first.
        ASSERT_TRUE(waitUntil([&] { return startEnabled() && !dialog.isTestRunning(); }));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, kProgressBar)));
    }
}

// While idle, the lists follow ports that come and go, the chosen one kept
// by its name, and Start Test follows whether there are ports at all.
TEST_F(LoopwardenDialog, PortListsFollowThePortsWhileIdle)
{
    using portlayer::simulated::PortSetup;
    using Names = std::vector<std::string>;
    // The steps run in order on one dialog, each starting from the list and choice the last one
    // left. In the first, the chosen port moves from index 1 to index 2, so keeping the index
    // instead of the name would select "Other Out".
    struct Step {
        const char* what;
        std::vector<PortSetup> outputs;
        std::vector<PortSetup> inputs;
        Names outputList;
        const char* chosenOutput;
        bool startEnabled;
    };
    // clang-format off
    const Step steps[] = {
        {"a port plugged in before the chosen one",
         {{"USB Out"}, {"Other Out"}, {"Simulated MIDI Out"}}, {{"Simulated MIDI In"}},
         {"USB Out", "Other Out", "Simulated MIDI Out"}, "Simulated MIDI Out", true},
        {"every port unplugged",
         {}, {}, {"no output ports detected"}, "no output ports detected", false},
        {"a port back",
         {{"Simulated MIDI Out"}}, {{"Simulated MIDI In"}}, {"Simulated MIDI Out"}, "Simulated MIDI Out", true},
    };
    // clang-format on
    // The second output chosen first: the refresh is to keep it.
    backend->configure({{{"Other Out"}, {"Simulated MIDI Out"}}, {{"Simulated MIDI In"}}, {}});
    // Until the refresh the list holds a single port, and index 1 would not exist to be chosen.
    ASSERT_TRUE(waitUntil([&] { return choiceItems(window, kOutputPortList).size() == 2; })) << "no refresh";
    // CB_SETCURSEL sends the parent no CBN_SELCHANGE, so the dialog can learn of this choice only
    // by asking the combo box.
    SendDlgItemMessageW(window, kOutputPortList, CB_SETCURSEL, 1, 0);
    for (const Step& step : steps) {
        // Nothing here tells the dialog about the change; it has to notice by itself, hence the
        // polling below.
        backend->configure({step.outputs, step.inputs, {}});
        EXPECT_TRUE(waitUntil([&] { return choiceItems(window, kOutputPortList) == step.outputList; })) << step.what;
        EXPECT_EQ(itemText(window, kOutputPortList), step.chosenOutput) << step.what;
        // Polled separately, so the button may follow later than the list.
        EXPECT_TRUE(waitUntil([&] { return startEnabled() == step.startEnabled; })) << step.what;
    }
    screenshot("loopwarden-ports-refreshed");
}

} // namespace
