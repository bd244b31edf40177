#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

#include <atomic>

#include "loopwarden/LoopbackTest.h"
#include "loopwarden/TesterView.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// Loopwarden's main dialog: the picture and the manual, the port lists, the
// Random Pattern box, Start Test, the status text and the progress bar.
// It is the view of the loopback test: the test's workers call the
// TesterView methods, and each is carried out on the dialog's thread while
// the worker waits.
class Controller : public QDialog, public loopwarden::TesterView {
    Q_OBJECT

public:
    // Command identifier of the about item; commands are compared with their
    // low four bits cleared.
    static constexpr int kAboutCommand = 0x10;

    explicit Controller(QWidget* parent = nullptr);
    ~Controller() override;

    enum class PortLists { Output, Input, Both };
    // Fills the chosen lists from the port counts read once at the start,
    // and enables Start Test exactly when both sides have ports.
    void fillPortLists(PortLists which = PortLists::Both);
    // Follows ports that came or went since, keeping the chosen ones by
    // name; nothing while a test runs.
    void refreshPortLists();

    void OnSysCommand(int command);
    void OnStartTest();
    bool isTestRunning() const { return m_test.isRunning(); }

    // TesterView
    void setStatus(const std::string& text) override;
    void setProgressPosition(int position) override;
    void showProgress(bool visible) override;
    void setStartTestEnabled(bool enabled) override;
    int selectedOutputPort() override;
    int selectedInputPort() override;
    std::string selectedOutputPortName() override;
    std::string selectedInputPortName() override;
    bool randomPatternTicked() override;
    void showVerdict(const loopwarden::Verdict& verdict) override;

public slots:
    // Enter: does nothing, neither closing the dialog nor starting a test.
    void accept() override;
    // Escape and the close box: close the dialog unless a test runs.
    void reject() override;

private:
    void createControls();
    void OnInitDialog();
    // Runs `work` on the dialog's thread and waits for it; nothing once the
    // dialog is closing.
    template <typename Work>
    auto onDialogThread(Work work);

    QPushButton* m_startTest = nullptr;
    QComboBox* m_outputPorts = nullptr;
    QComboBox* m_inputPorts = nullptr;
    QProgressBar* m_progress = nullptr;
    QCheckBox* m_randomPattern = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_manual = nullptr;
    // Set when the dialog goes away: display requests are then no longer
    // carried out, so that a worker still running can finish.
    std::atomic<bool> m_closing{false};
    QTimer m_portCheck;
    // The test, with the message, transmitter and receiver of a running one.
    // Last, so that it goes first: its worker may still be finishing.
    loopwarden::LoopbackTest m_test;
};
