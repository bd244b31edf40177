/*
 * Joins a native dialog to the dump document and its procedures. Window messages enter through
 * handle, which passes buttons and typed text on to the document or the procedures; results come
 * back through the DumpView overrides, which write to the controls. The events list is given a row
 * count, and fillCell makes the text of a cell when the list asks for it. Two timers run beside
 * this: one drives the procedures, the other keeps the port lists current while the document is
 * not busy.
 */
#include "ferrowick/win32/Controller.h"

#include <commctrl.h>

#include <algorithm>

#include "dumps/BrelkinDumptype.h"
#include "ferrowick/SimulatedKorvel.h"
#include "ferrowick/TransmitSchedule.h"
#include "ferrowick/dialog_layout.h"
#include "ferrowick/win32/ByteView.h"
#include "ferrowick/win32/file_dialogs.h"
#include "ferrowick/window_texts.h"
#include "layout/DialogLayout.h"
#include "ports/port_list_refresh.h"
#include "ports/port_lists.h"
#include "win32/AboutBox.h"

using namespace ferrowick;

namespace {

// The two timers need different ids: handle tells them apart by wParam alone, and setting a timer
// with an id in use replaces the old one.
constexpr UINT_PTR kTimerId = 1; // the procedures'
constexpr UINT_PTR kPortCheckTimerId = 2;
constexpr int kPlugBitmapId = 130;
constexpr std::size_t kRowsThatFitTheNumberColumn = 1000;

UINT boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Warning: return MB_ICONWARNING;
    case MessageIcon::Error: return MB_ICONERROR;
    case MessageIcon::Information: break;
    }
    return MB_ICONINFORMATION;
}

// Pixels at 96 dots an inch, for the window's own.
int scaledPixels(HWND window, int pixels)
{
    using GetDpi = UINT(WINAPI*)(HWND);
    // Looked up at run time and kept after the first call. A Windows without this function gives
    // null, and the sizes then stay those for 96 dots an inch.
    static const auto getDpi = reinterpret_cast<GetDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const UINT dpi = getDpi ? getDpi(window) : 96;
    // MulDiv rounds to the nearest pixel: 50 pixels at 144 dots an inch become 50 * 144 / 96 = 75.
    // GetDpiForWindow returns 0 for an invalid window, which counts as 96 here.
    return MulDiv(pixels, static_cast<int>(dpi ? dpi : 96), 96);
}

} // namespace

// Members are built in the order the class declares them: tones, document, procedures. The
// procedures are handed the other two, so that order must stay.
Controller::Controller() : m_document(*this), m_procedures(m_document, *this, m_tones) {}

Controller::~Controller() = default;

void Controller::run()
{
    DialogWindow::run(GetModuleHandleW(nullptr), nullptr, mainDialogLayout(), DialogRole::Main);
    // The rows are borrowed, so the pointer is dropped once the dialog has closed; fillCell gives
    // no text while it is null.
    m_rows = nullptr;
}

bool Controller::handle(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog();
        result = TRUE; // the focus goes to the first tab stop, the Trackname field
        return true;
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return true;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of this wParam itself, so they are masked off before the
        // comparison. Other system commands are reported as not handled.
        if ((wParam & 0xFFF0) != kAboutCommand)
            return false;
        OnAbout();
        return true;
    case WM_TIMER:
        if (wParam == kTimerId)
            OnTimer();
        else if (wParam == kPortCheckTimerId)
            refreshPortLists();
        return true;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->idFrom != static_cast<UINT_PTR>(kEventsList))
            return false;
        if (header->code == LVN_GETDISPINFOW) {
            fillCell(*reinterpret_cast<NMLVDISPINFOW*>(lParam));
            return true;
        }
        if (header->code == LVN_ITEMACTIVATE) {
            const int row = reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem;
            // A negative item means no row; cast to size_t it would become a huge index.
            if (row >= 0)
                showBytes(static_cast<std::size_t>(row));
            return true;
        }
        return false;
    }
    default: return false;
    }
}

void Controller::OnInitDialog()
{
    addAboutItem(window(), kAboutMenuItem);
    setProgramIcon(window());
    setText(kVersionText, kVersionString);
    setText(kStatusText, "");
    ShowWindow(control(kProgressBar), SW_HIDE);
    for (int channel = 1; channel <= 16; ++channel)
        SendDlgItemMessageW(window(), kChannelChoice, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(std::to_wstring(channel).c_str()));
    // Entry 0 reads "1", so the index in this list is the channel less one, the form
    // selectedChannel returns.
    SendDlgItemMessageW(window(), kChannelChoice, CB_SETCURSEL, 0, 0);

    const HWND list = control(kEventsList);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    for (int column = 0; column < 3; ++column) {
        const std::wstring title = wide(kEventsColumnTitles[column]);
        LVCOLUMNW c{};
        c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        c.fmt = LVCFMT_LEFT;
        c.cx = scaledPixels(window(), kEventsColumnWidths[column]);
        // The list copies the title while the column is inserted, so the string may end with this
        // pass of the loop. The cast is needed because the same structure also serves for reading
        // text back.
        c.pszText = const_cast<wchar_t*>(title.c_str());
        c.iSubItem = column;
        ListView_InsertColumn(list, column, &c);
    }
    m_document.updateView(DocumentState::Empty);
    fillPortLists();
    // Devices plugged in or out while the window is open show in its lists.
    SetTimer(window(), kPortCheckTimerId, kPortListCheckMs, nullptr);
}

void Controller::fillPortLists()
{
    const std::uint16_t inputs =
        ::fillPortList(control(kInputPortChoice), inputPortCount(), inputPortName, kNoInputPortsText);
    const std::uint16_t outputs =
        ::fillPortList(control(kOutputPortChoice), outputPortCount(), outputPortName, kNoOutputPortsText);
    m_document.setPortCounts(inputs, outputs);
}

void Controller::refreshPortLists()
{
    // A running procedure holds its port by position: the lists stay until its end.
    if (m_document.state() == DocumentState::Busy)
        return;
    // The counts are read once, so both lists and the document work from the same numbers.
    const std::uint16_t inputs = inputPortCount();
    const std::uint16_t outputs = outputPortCount();
    // The single | makes both refreshes run. With || a change among the inputs would skip the
    // outputs in this check.
    const bool changed = ::refreshPortList(control(kInputPortChoice), inputs, inputPortName, kNoInputPortsText) |
                         ::refreshPortList(control(kOutputPortChoice), outputs, outputPortName, kNoOutputPortsText);
    if (changed)
        m_document.setPortCounts(inputs, outputs);
}

void Controller::OnCommand(int id, int code)
{
    switch (id) {
    case IDOK: return; // Enter: nothing
    case IDCANCEL: OnCancel(); return;
    case kClearButton:
        // The lambda lets the document offer a save without knowing about file boxes. When the
        // file box is cancelled, saveAs returns false.
        if (m_document.mayDiscardDump([this] { return saveAs(); }))
            m_document.clearDump();
        return;
    case kReceiveButton: m_procedures.OnReceive(); return;
    case kTransmitButton:
        // While a transmission runs, the button is its Stop.
        if (m_procedures.isTransmitting())
            m_procedures.OnStop();
        else
            m_procedures.OnTransmit();
        return;
    case kOpenButton: OnOpen(); return;
    case kSaveAsButton: OnSaveAs(); return;
    case kTrackNameField:
    case kInstrumentField:
        // The fields are the document's texts from the moment the user types.
        if (code != EN_CHANGE || m_settingField)
            return;
        if (id == kTrackNameField)
            m_document.editTrackName(text(id));
        else
            m_document.editInstrument(text(id));
        return;
    default: return;
    }
}

void Controller::OnOpen()
{
    const std::string path = askOpenPath(window(), kOpenFileFilter);
    if (!path.empty())
        openDumpFile(path);
}

void Controller::OnSaveAs()
{
    saveAs();
}

bool Controller::saveAs()
{
    const std::string path = askSavePath(window(), kSaveFileFilter, kDefaultExtension, m_document.suggestedFileName());
    // An empty path means the box was cancelled: nothing is written and the answer is false, the
    // same as for a failed save.
    return !path.empty() && saveDumpFile(path);
}

void Controller::OnCancel()
{
    if (m_document.state() == DocumentState::Busy)
        return; // a worker runs: it needs the dialog until its end
    if (!m_document.mayDiscardDump([this] { return saveAs(); }))
        return;
    // The timers stop only when closing is certain. After either return above the dialog stays
    // open and still needs them.
    KillTimer(window(), kTimerId);
    KillTimer(window(), kPortCheckTimerId);
    EndDialog(window(), IDCANCEL);
}

void Controller::OnTimer()
{
    // A false answer means the procedures want no more ticks; setTimerPeriod starts the timer
    // again.
    if (!m_procedures.OnTimer())
        KillTimer(window(), kTimerId);
}

void Controller::OnAbout()
{
    AboutBox about(kVersionText, kVersionString, kPlugBitmapId);
    about.DialogWindow::run(GetModuleHandleW(nullptr), window(), aboutBoxLayout(), DialogRole::About);
}

void Controller::showBytes(std::size_t row)
{
    if (row >= m_document.events().size())
        return;
    // ByteView keeps a reference to the message, so the message must stay in place until show
    // returns.
    ByteView view(m_document.events()[row], row);
    view.show(window());
}

void Controller::fillCell(NMLVDISPINFOW& cell)
{
    // The list may ask for other things than text, and may ask before showEvents has given it any
    // rows.
    if (!(cell.item.mask & LVIF_TEXT) || !m_rows || cell.item.iItem < 0)
        return;
    const auto row = static_cast<std::size_t>(cell.item.iItem);
    if (row >= m_rowCount)
        return;
    switch (cell.item.iSubItem) {
    // Numbers start at 0, and showBytes passes the same number to the byte box for its caption.
    case 0: m_cell = std::to_wstring(row); break;
    case 1: m_cell = wide(m_rows->eventHeader(row, kHeaderColumnBytes)); break;
    default: m_cell = std::to_wstring(m_rows->eventLength(row)); break;
    }
    // The list reads this pointer after the handler has returned, so the text lives in a member
    // and not in a local. It holds until the next cell is asked for.
    cell.item.pszText = m_cell.data();
}

// --- DumpView ---

void Controller::showCaption(const std::string& title)
{
    // Nobody is to take the simulated ports for real ones.
    SetWindowTextW(window(),
                   wide(simulatedKorvelInstalled() ? title + layout::kSimulatedCaptionSuffix : title).c_str());
}

void Controller::setField(int id, const std::string& text, const char* placeholder)
{
    // A placeholder is a hint, never a text of the dump: the field shows it as
    // its cue, grey and gone at the first key, as the Qt window does.
    const bool isPlaceholder = placeholder != nullptr && text == placeholder;
    // An edit control sends EN_CHANGE while its text is being set. The flag makes OnCommand ignore
    // it; otherwise the document's own text, or the empty text shown for a placeholder, would come
    // back as an edit by the user.
    m_settingField = true;
    setText(id, isPlaceholder ? std::string() : text);
    m_settingField = false;
    if (placeholder != nullptr) {
        // A real text sets an empty cue, which removes an earlier placeholder; otherwise it would
        // reappear when the user empties the field.
        const std::wstring cue = isPlaceholder ? wide(placeholder) : std::wstring();
        ::SendMessageW(control(id), EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(cue.c_str()));
    }
}

void Controller::showTrackName(const std::string& text)
{
    setField(kTrackNameField, text, kTrackNamePlaceholder);
}

void Controller::showInstrument(const std::string& text)
{
    setField(kInstrumentField, text, kInstrumentPlaceholder);
}

void Controller::showDumpType(const std::string& name)
{
    setField(kDumpTypeField, name, nullptr);
}

void Controller::setControlEnabled(int controlId, bool enabled)
{
    const HWND item = control(controlId);
    if (!item)
        return;
    if (controlId == kTransmitButton) {
        // While a transmission runs, Transmit is its Stop button.
        const bool stop = m_procedures.isTransmitting();
        setText(kTransmitButton, stop ? kStopText : kTransmitText);
        // Stop stays enabled even when the caller disables Transmit, since OnCommand ends a
        // running transmission through this same button.
        enabled = enabled || stop;
    }
    EnableWindow(item, enabled);
}

void Controller::showEvents(BrelkinDumptype& rows)
{
    // Rows and count are stored before the list hears of the new count, because it may ask
    // fillCell for text from then on. The object is only borrowed and must outlive its display.
    m_rows = &rows;
    m_rowCount = rows.eventCount();
    const HWND list = control(kEventsList);
    ListView_SetItemCountEx(list, static_cast<int>(m_rowCount), 0);
    // "No." grows to fit the largest row number; short lists keep theirs.
    int width = scaledPixels(window(), kEventsColumnWidths[0]);
    // The last row's number is measured in the list's own font: 12,000 rows give "11999". Some
    // padding is added, and the column never gets narrower than its normal width.
    if (m_rowCount >= kRowsThatFitTheNumberColumn) {
        const std::wstring largest = std::to_wstring(m_rowCount - 1);
        width = std::max(width, ListView_GetStringWidth(list, largest.c_str()) + scaledPixels(window(), 14));
    }
    ListView_SetColumnWidth(list, 0, width);
    // A new dump may have as many rows as the last one, so the visible cells are painted again
    // whatever the count.
    InvalidateRect(list, nullptr, TRUE);
}

void Controller::showMessage(const std::string& caption, const std::string& text, MessageIcon icon)
{
    messageBox(window(), caption, text, MB_OK | boxIcon(icon));
}

bool Controller::askQuestion(const std::string& caption, const std::string& text)
{
    // No is the default button: Enter alone never says yes.
    return messageBox(window(), caption, text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

UnsavedDumpAnswer Controller::askSaveUnsavedDump(const std::string& question)
{
    // Any answer but Yes or No counts as Cancel, Escape included, so the dump is discarded only on
    // an explicit No.
    switch (messageBox(window(), kApplicationCaption, question, MB_YESNOCANCEL | MB_ICONWARNING)) {
    case IDYES: return UnsavedDumpAnswer::Save;
    case IDNO: return UnsavedDumpAnswer::Discard;
    default: return UnsavedDumpAnswer::Cancel;
    }
}

void Controller::showTransmitProgress(const TransmitProgress& progress)
{
    // The percentage and the time left, on the status line.
    setText(kStatusText, progressText(progress));
}

bool Controller::askReady(const std::string& prompt)
{
    return messageBox(window(), "Ready?", prompt, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}

void Controller::setStatus(const std::string& text)
{
    setText(kStatusText, text);
    UpdateWindow(window()); // painted now, though a worker keeps this thread busy next
}

void Controller::setProgressRange(int low, int high)
{
    m_progressLow = low;
    // A high end below the low one is raised to it, since std::clamp needs its bounds in order: 5
    // to 3 is kept as 5 to 5.
    m_progressHigh = std::max(low, high);
    // The control gets a range of at least one step. For 0 to 0 it is told 0 to 1 while the stored
    // range stays 0 to 0, so the bar shows empty.
    SendDlgItemMessageW(window(), kProgressBar, PBM_SETRANGE32, static_cast<WPARAM>(low),
                        static_cast<LPARAM>(std::max(low + 1, high)));
    // The old position is fitted to the new range: 80 becomes 50 when the range is now 0 to 50.
    setProgressPosition(m_progressPosition);
}

void Controller::setProgressPosition(int position)
{
    m_progressPosition = std::clamp(position, m_progressLow, m_progressHigh);
    SendDlgItemMessageW(window(), kProgressBar, PBM_SETPOS, static_cast<WPARAM>(m_progressPosition), 0);
}

int Controller::progressPosition()
{
    return m_progressPosition;
}

void Controller::showProgress(bool visible)
{
    ShowWindow(control(kProgressBar), visible ? SW_SHOW : SW_HIDE);
}

int Controller::comboSelection(int id) const
{
    return static_cast<int>(SendDlgItemMessageW(window(), id, CB_GETCURSEL, 0, 0));
}

int Controller::selectedInputPort()
{
    // Without a selection the combo box answers -1, which becomes 0 here. A result of 0 is
    // therefore no proof that a port exists.
    return std::max(0, comboSelection(kInputPortChoice));
}

int Controller::selectedOutputPort()
{
    return std::max(0, comboSelection(kOutputPortChoice));
}

int Controller::selectedChannel()
{
    return std::clamp(comboSelection(kChannelChoice), 0, 15);
}

void Controller::setTimerPeriod(int milliseconds)
{
    // Setting a timer that already runs gives it the new period and starts its wait afresh; no
    // second timer arises.
    SetTimer(window(), kTimerId, static_cast<UINT>(milliseconds), nullptr);
}

void Controller::runOnUi(const std::function<void()>& work)
{
    runOnDialogThread(work);
}
