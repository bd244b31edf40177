#pragma once

#include <string>

#include "loopwarden/LoopbackTest.h"
#include "loopwarden/TesterView.h"
#include "win32/DialogWindow.h"

// Loopwarden's main dialog on Windows, a native dialog built from the same
// layout as the Qt one. It is the view of the loopback test: the test's
// workers call the TesterView methods, each carried out on the dialog's
// thread (SendMessageW) while the worker waits.
class Controller : public DialogWindow, public loopwarden::TesterView {
public:
    Controller();
    ~Controller() override;

    // Shows the dialog until it closes; `captionSuffix` follows the caption.
    void run(const std::string& captionSuffix);

    bool isTestRunning() const { return m_test.isRunning(); }
    void OnAbout();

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

protected:
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    void OnInitDialog();
    void fillPortLists();
    // Each few seconds while idle: the lists follow the ports.
    void refreshPortLists();
    template <typename Work>
    auto onDialogThread(Work work);

    std::string m_captionSuffix;
    // Last, so that it goes first: its worker may still be finishing.
    loopwarden::LoopbackTest m_test;
};
