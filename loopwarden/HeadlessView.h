#pragma once

#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "loopwarden/TesterView.h"

namespace loopwarden {

// What a user would pick in the dialog.
struct TestSettings {
    int outputPort = 0;
    int inputPort = 0;
    std::string outputPortName;
    std::string inputPortName;
    bool randomPattern = false;
};

// A view without a window, for terminal programs and tests: fixed settings,
// and a record of everything the test showed. Status lines and the verdict
// can be echoed to a stream as they come. Calls may come from any thread.
class HeadlessView : public TesterView {
public:
    explicit HeadlessView(TestSettings settings = {}, std::ostream* echo = nullptr);

    void setSettings(const TestSettings& settings);

    // TesterView. showVerdict records the verdict and returns at once.
    void setStatus(const std::string& text) override;
    void setProgressPosition(int position) override;
    void showProgress(bool visible) override;
    void setStartTestEnabled(bool enabled) override;
    int selectedOutputPort() override;
    int selectedInputPort() override;
    std::string selectedOutputPortName() override;
    std::string selectedInputPortName() override;
    bool randomPatternTicked() override;
    void showVerdict(const Verdict& verdict) override;

    // What has been shown so far.
    std::vector<std::string> statuses() const;
    std::vector<Verdict> verdicts() const;
    std::vector<int> progressPositions() const;
    bool progressVisible() const;
    bool startTestEnabled() const;

private:
    mutable std::mutex m_mutex;
    TestSettings m_settings;
    std::ostream* m_echo;
    std::vector<std::string> m_statuses;
    std::vector<Verdict> m_verdicts;
    std::vector<int> m_progressPositions;
    bool m_progressVisible = false;
    bool m_startTestEnabled = true;
};

} // namespace loopwarden
