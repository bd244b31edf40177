/*
 * Runs the main dialog and serves as the view through which the loopback test reads the user's
 * choices and shows its progress. Messages arrive in handle(), which starts the test, keeps the
 * port lists current by a timer and closes the window. Calls of the view go the other way: each
 * wraps its work in onDialogThread, so that the controls are touched on the dialog's own thread.
 * Whether a test is running decides what the dialog may do: while one is, it neither closes nor
 * changes its lists.
 */
#include "loopwarden/win32/Controller.h"

#include <commctrl.h>

#include <type_traits>

#include "loopwarden/dialog_layout.h"
#include "ports/port_list_refresh.h"
#include "ports/port_lists.h"
#include "win32/AboutBox.h"

using namespace loopwarden;

namespace {

constexpr int kPanelBitmapId = 134;
constexpr int kSmallPanelBitmapId = 136;
// SetTimer, KillTimer and the WM_TIMER case must all use this same number.
constexpr UINT_PTR kPortCheckTimerId = 2;

} // namespace

Controller::Controller() : m_test(*this) {}

// The dialog does not close while a test runs; a worker that outlives it
// finds its display requests doing nothing (DialogWindow), so this wait ends.
Controller::~Controller()
{
    while (m_test.isRunning())
        Sleep(5);
}

void Controller::run(const std::string& captionSuffix)
{
    // Stored before the dialog runs, because OnInitDialog reads it while the window is being set
    // up.
    m_captionSuffix = captionSuffix;
    DialogWindow::run(GetModuleHandleW(nullptr), nullptr, mainDialogLayout(), DialogRole::Main);
}

// True means that the message has been dealt with, false leaves it to the caller. `result` is set
// only for WM_INITDIALOG.
bool Controller::handle(UINT message, WPARAM wParam, LPARAM, INT_PTR& result)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog();
        // TRUE lets Windows give the keyboard focus to the first control itself.
        result = TRUE;
        return true;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: return true; // Enter: nothing
        case IDCANCEL:
            // Escape and the close box: closed unless a test runs.
            if (!m_test.isRunning()) {
                // The timer stops before the dialog ends, so that no further check of the ports is
                // asked for.
                KillTimer(window(), kPortCheckTimerId);
                EndDialog(window(), IDCANCEL);
            }
            return true;
        case kStartTestButton:
            // A second click before the worker has disabled the button finds
            // the test running and starts nothing.
            if (HIWORD(wParam) == BN_CLICKED)
                m_test.start();
            return true;
        default: return false;
        }
    case WM_TIMER:
        if (wParam == kPortCheckTimerId)
            refreshPortLists();
        return true;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of wParam for itself in WM_SYSCOMMAND, so they are masked
        // off before the comparison. All other system commands, such as moving or closing, must
        // return false to keep working.
        if ((wParam & 0xFFF0) != kAboutCommand)
            return false;
        OnAbout();
        return true;
    default: return false;
    }
}

void Controller::OnInitDialog()
{
    addAboutItem(window(), kAboutMenuItem);
    setProgramIcon(window());
    if (!m_captionSuffix.empty())
        SetWindowTextW(window(), wide(mainDialogLayout().caption + m_captionSuffix).c_str());
    setText(kVersionText, kVersionString);
    setText(kManualText, kManual);
    setText(kStatusText, "");
    // Hidden until the test calls showProgress(true); the range is set once here, so positions run
    // from 0 to kProgressMaximum.
    ShowWindow(control(kProgressBar), SW_HIDE);
    SendDlgItemMessageW(window(), kProgressBar, PBM_SETRANGE32, 0, kProgressMaximum);
    showBitmap(window(), kPanelBitmapId);
    fillPortLists();
    // Devices plugged in or out while the window is open show in its lists.
    SetTimer(window(), kPortCheckTimerId, kPortListCheckMs, nullptr);
}

void Controller::fillPortLists()
{
    const std::uint16_t outputs = outputPortCount();
    const std::uint16_t inputs = inputPortCount();
    ::fillPortList(control(kOutputPortList), outputs, outputPortName, kNoOutputPortsText);
    ::fillPortList(control(kInputPortList), inputs, inputPortName, kNoInputPortsText);
    // A test needs both ends of the cable, so one empty list is enough to disable the button.
    EnableWindow(control(kStartTestButton), outputs > 0 && inputs > 0);
}

void Controller::refreshPortLists()
{
    // A running test holds its ports by position: the lists stay until its end.
    if (m_test.isRunning())
        return;
    const std::uint16_t outputs = outputPortCount();
    const std::uint16_t inputs = inputPortCount();
    // The single | is deliberate: with || a change in the outputs would skip the refresh of the
    // inputs.
    const bool changed = ::refreshPortList(control(kOutputPortList), outputs, outputPortName, kNoOutputPortsText) |
                         ::refreshPortList(control(kInputPortList), inputs, inputPortName, kNoInputPortsText);
    // With nothing changed the button is left as it is.
    if (changed)
        EnableWindow(control(kStartTestButton), outputs > 0 && inputs > 0);
}

void Controller::OnAbout()
{
    AboutBox about(kVersionText, kVersionString, kSmallPanelBitmapId);
    about.DialogWindow::run(GetModuleHandleW(nullptr), window(), aboutBoxLayout(), DialogRole::About);
}

// Carries `work` over to the dialog's thread and hands its result back. The callers' lambdas
// capture locals by reference, which holds only because the worker waits until the work is done; a
// version that merely posted it would leave those references dangling.
template <typename Work>
auto Controller::onDialogThread(Work work)
{
    using Result = decltype(work());
    // A void result cannot be stored in a variable, so this case needs a branch of its own, chosen
    // at compile time.
    if constexpr (std::is_void_v<Result>) {
        runOnDialogThread(work);
    } else {
        // The type returned must be default-constructible, since the variable exists before the
        // work fills it.
        Result result{};
        runOnDialogThread([&] { result = work(); });
        return result;
    }
}

void Controller::setStatus(const std::string& text)
{
    onDialogThread([&] { setText(kStatusText, text); });
}

void Controller::setProgressPosition(int position)
{
    onDialogThread([&] { SendDlgItemMessageW(window(), kProgressBar, PBM_SETPOS, static_cast<WPARAM>(position), 0); });
}

void Controller::showProgress(bool visible)
{
    onDialogThread([&] { ShowWindow(control(kProgressBar), visible ? SW_SHOW : SW_HIDE); });
}

void Controller::setStartTestEnabled(bool enabled)
{
    onDialogThread([&] { EnableWindow(control(kStartTestButton), enabled); });
}

int Controller::selectedOutputPort()
{
    // The position in the list, counted from 0, or -1 (CB_ERR) when nothing is selected.
    return onDialogThread(
        [&] { return static_cast<int>(SendDlgItemMessageW(window(), kOutputPortList, CB_GETCURSEL, 0, 0)); });
}

int Controller::selectedInputPort()
{
    return onDialogThread(
        [&] { return static_cast<int>(SendDlgItemMessageW(window(), kInputPortList, CB_GETCURSEL, 0, 0)); });
}

std::string Controller::selectedOutputPortName()
{
    return onDialogThread([&] { return text(kOutputPortList); });
}

std::string Controller::selectedInputPortName()
{
    return onDialogThread([&] { return text(kInputPortList); });
}

bool Controller::randomPatternTicked()
{
    return onDialogThread([&] { return IsDlgButtonChecked(window(), kRandomPatternBox) == BST_CHECKED; });
}

void Controller::showVerdict(const Verdict& verdict)
{
    // The message box is opened inside the dialog's thread with the dialog as its owner, so the
    // worker that reports the verdict waits until the user has closed it. Without a detail the
    // blank line between the two texts is dropped too.
    onDialogThread([&] {
        const std::string text = verdict.detail.empty() ? verdict.text : verdict.text + "\n\n" + verdict.detail;
        messageBox(window(), verdict.caption, text, MB_OK | (verdict.passed ? MB_ICONINFORMATION : MB_ICONERROR));
    });
}
