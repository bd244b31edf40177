#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

#include <map>

#include "ferrowick/DumpDocument.h"
#include "ferrowick/DumpProcedures.h"
#include "ferrowick/ToneOutput.h"
#include "ferrowick/DumpView.h"
#include "ferrowick/qt/DumpFileDialogs.h"
#include "qt/Stretcher.h"

class QAction;
class QComboBox;
class QLabel;
class QModelIndex;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeView;
class EventsTableModel;

// Ferrowick's main dialog. It owns the document and shows it; its buttons
// start the file operations and the receive and transmit procedures. Each
// control with an identifier has that number as its object name.
class Controller : public QDialog, public ferrowick::DumpView {
    Q_OBJECT
public:
    explicit Controller(QWidget* parent = nullptr);
    ~Controller() override;

    ferrowick::DumpDocument& document() { return m_document; }
    ferrowick::DumpProcedures& procedures() { return m_procedures; }

    // Button handlers. OnOpen and OnSaveAs ask for a path with a file
    // dialog and hand it to openDumpFile and saveDumpFile.
    void OnClear();
    void OnReceive();
    void OnTransmit();
    void OnOpen();
    void OnSaveAs();
    void openDumpFile(const QString& path);
    bool saveDumpFile(const QString& path);
    void OnTimer();
    void OnAbout();
    void OnOK();     // Enter: nothing
    void OnCancel(); // Escape and the close box: close unless a worker runs

    // DumpView
    void showCaption(const std::string& title) override;
    void showTrackName(const std::string& text) override;
    void showInstrument(const std::string& text) override;
    void showDumpType(const std::string& name) override;
    void setControlEnabled(int controlId, bool enabled) override;
    void showTransmitProgress(const ferrowick::TransmitProgress& progress) override;
    void showEvents(BrelkinDumptype& rows) override;
    void showMessage(const std::string& caption, const std::string& text, ferrowick::MessageIcon icon) override;
    bool askReady(const std::string& prompt) override;
    ferrowick::UnsavedDumpAnswer askSaveUnsavedDump(const std::string& question) override;
    bool askQuestion(const std::string& caption, const std::string& text) override;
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

    bool isTimerActive() const { return m_timer.isActive(); }

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();
    template <typename Widget>
    Widget* control(int id) const
    {
        return static_cast<Widget*>(m_controls.at(id));
    }
    void OnInitDialog();
    void fillPortLists();
    // Follows ports that came or went since, keeping the chosen ones by name.
    void refreshPortLists();
    // Save As's file dialog and the save; true when the dump was saved.
    bool saveAs();
    void showBytes(const QModelIndex& index);

    ferrowick::SystemTonePlayer m_tones;
    ferrowick::DumpDocument m_document;
    ferrowick::DumpProcedures m_procedures;
    QTimer m_timer; // timer 1
    QTimer m_portCheck;
    DumpFileDialogs m_fileDialogs;
    Stretcher m_stretcher;
    QAction* m_aboutAction = nullptr;

    QLabel* m_versionText = nullptr; // 1013
    QLabel* m_statusText = nullptr;  // 1014
    QLineEdit* m_trackNameField = nullptr;
    QLineEdit* m_instrumentField = nullptr;
    QLineEdit* m_dumpTypeField = nullptr;
    QComboBox* m_inputPortChoice = nullptr;
    QComboBox* m_channelChoice = nullptr;
    QComboBox* m_outputPortChoice = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QTreeView* m_eventsList = nullptr;
    EventsTableModel* m_eventsModel = nullptr;
    std::map<int, QWidget*> m_controls; // by identifier

    int m_progressLow = 0;
    int m_progressHigh = 100;
    int m_progressPosition = 0;
};
