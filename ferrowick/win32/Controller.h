#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "ferrowick/DumpDocument.h"
#include "ferrowick/DumpProcedures.h"
#include "ferrowick/DumpFiles.h"
#include "ferrowick/DumpView.h"
#include "ferrowick/ToneOutput.h"
#include "win32/DialogWindow.h"

// Ferrowick's main dialog on Windows, a native dialog built from the same
// layout as the Qt one. It owns the document and shows it; its buttons start
// the file operations and the procedures, whose workers reach it through
// runOnUi (SendMessageW to the dialog's thread).
class Controller : public DialogWindow, public ferrowick::DumpView {
public:
    Controller();
    ~Controller() override;

    // Shows the dialog until it closes.
    void run();

    ferrowick::DumpDocument& document() { return m_document; }
    ferrowick::DumpProcedures& procedures() { return m_procedures; }
    // Either kind of dump file, as its extension says (.mid or .syx).
    void openDumpFile(const std::string& path) { ferrowick::openAnyDumpFile(m_document, *this, path); }
    bool saveDumpFile(const std::string& path) { return ferrowick::saveAnyDumpFile(m_document, *this, path); }
    // The bytes of message `row` in a box of their own; returns when it closes.
    void showBytes(std::size_t row);
    void OnAbout();

    // DumpView
    void showCaption(const std::string& title) override;
    void showTrackName(const std::string& text) override;
    void showInstrument(const std::string& text) override;
    void showDumpType(const std::string& name) override;
    void setControlEnabled(int controlId, bool enabled) override;
    void showEvents(BrelkinDumptype& rows) override;
    void showMessage(const std::string& caption, const std::string& text, ferrowick::MessageIcon icon) override;
    bool askQuestion(const std::string& caption, const std::string& text) override;
    bool askReady(const std::string& prompt) override;
    ferrowick::UnsavedDumpAnswer askSaveUnsavedDump(const std::string& question) override;
    void showTransmitProgress(const ferrowick::TransmitProgress& progress) override;
    void setStatus(const std::string& text) override;
    void setProgressRange(int low, int high) override;
    void setProgressPosition(int position) override;
    int progressPosition() override;
    void showProgress(bool visible) override;
    int selectedInputPort() override;
    int selectedOutputPort() override;
    int selectedChannel() override;
    void setTimerPeriod(int milliseconds) override;
    void runOnUi(const std::function<void()>& work) override;

protected:
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    void OnInitDialog();
    void fillPortLists();
    // Each few seconds while idle: the lists follow the ports.
    void refreshPortLists();
    void OnCommand(int id, int code);
    void OnOpen();
    void OnSaveAs();
    // Asks for a path (the document's suggestion first) and saves there;
    // true when the dump was saved.
    bool saveAs();
    void OnCancel();
    void OnTimer();
    // The events list asks for the text of one cell.
    void fillCell(NMLVDISPINFOW& cell);
    // `placeholder`: the text shown as the field's cue instead, or null.
    void setField(int id, const std::string& text, const char* placeholder);
    int comboSelection(int id) const;

    ferrowick::SystemTonePlayer m_tones;
    ferrowick::DumpDocument m_document;
    ferrowick::DumpProcedures m_procedures;
    BrelkinDumptype* m_rows = nullptr; // what the events list shows
    std::size_t m_rowCount = 0;
    std::wstring m_cell;         // the text of the cell last asked for
    bool m_settingField = false; // a field's text comes from the document, not the user
    int m_progressLow = 0;
    int m_progressHigh = 100;
    int m_progressPosition = 0;
};
