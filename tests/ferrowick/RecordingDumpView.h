/*
 * Stands between a test and the document: what the document shows lands in public fields for the
 * test to read, and the answers and selections the test has put in other fields are handed back at
 * once. Captions, messages, questions, statuses and timer periods build up a history, while texts,
 * rows, control states and progress keep just the latest value. The list in calls gives the order
 * across the logged methods; control, progress, timer, selection and runOnUi calls leave no entry
 * in it.
 */
#pragma once

// A DumpView for tests: it shows nothing and remembers everything it was
// asked to show. runOnUi runs the work at once, one piece at a time.

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "dumps/BrelkinDumptype.h"
#include "ferrowick/DumpDocument.h"
#include "ferrowick/DumpView.h"

namespace ferrowick::testing {

class RecordingDumpView : public DumpView {
public:
    struct Row {
        std::string number;
        std::string header;
        std::string length;
        // Lets a test compare the whole list of rows with an expected one in a single check.
        bool operator==(const Row&) const = default;
    };
    struct Message {
        std::string caption;
        std::string text;
        MessageIcon icon;
    };

    void showCaption(const std::string& title) override
    {
        log("showCaption");
        captions.push_back(title);
    }
    void showTrackName(const std::string& text) override
    {
        log("showTrackName");
        trackName = text;
    }
    void showInstrument(const std::string& text) override
    {
        log("showInstrument");
        instrument = text;
    }
    void showDumpType(const std::string& name) override
    {
        log("showDumpType");
        dumpType = name;
    }
    void setControlEnabled(int controlId, bool isEnabled) override { enabled[controlId] = isEnabled; }
    void showEvents(BrelkinDumptype& dumptype) override
    {
        log("showEvents");
        // Each call rebuilds the list, so rows hold the latest dump and not the sum of several. An
        // 8-byte first event becomes the row "0", "f0 31 00 59 00", "8".
        rows.clear();
        for (std::size_t i = 0; i < dumptype.eventCount(); ++i)
            rows.push_back({std::to_string(i), std::string(dumptype.eventHeader(i, kHeaderColumnBytes)),
                            std::to_string(dumptype.eventLength(i))});
    }
    void showMessage(const std::string& caption, const std::string& text, MessageIcon icon) override
    {
        log("showMessage");
        messages.push_back({caption, text, icon});
    }
    bool askQuestion(const std::string& caption, const std::string& text) override
    {
        log("askQuestion");
        // The call brings no icon, so Warning is filled in to reuse Message.
        questions.push_back({caption, text, MessageIcon::Warning});
        return answer;
    }

    UnsavedDumpAnswer askSaveUnsavedDump(const std::string& question) override
    {
        log("askSaveUnsavedDump");
        unsavedQuestions.push_back(question);
        return unsavedAnswer;
    }

    void setStatus(const std::string& text) override
    {
        // The text is part of the entry, so a test can see where a given status stood among the
        // other calls.
        log("setStatus:" + text);
        statuses.push_back(text);
    }
    void setProgressRange(int low, int high) override
    {
        progressLow = low;
        progressHigh = high;
    }
    void setProgressPosition(int position) override { progress = position; }
    int progressPosition() override { return progress; }
    void showProgress(bool visible) override { progressVisible = visible; }
    int selectedInputPort() override { return inputPort; }
    int selectedOutputPort() override { return outputPort; }
    int selectedChannel() override { return channel; }
    void setTimerPeriod(int milliseconds) override { timerPeriods.push_back(milliseconds); }

    void runOnUi(const std::function<void()>& work) override
    {
        // The lock is held while work runs and the mutex is not recursive, so work must not call
        // runOnUi again on the same thread.
        std::lock_guard<std::mutex> lock(m_uiThread);
        work();
    }

    bool isEnabled(int controlId) const
    {
        // A control that was never set reads as disabled here; enabled.count tells the two apart.
        const auto found = enabled.find(controlId);
        return found != enabled.end() && found->second;
    }
    const std::string& caption() const
    {
        // The static string outlives the call, so the empty case can return a reference too.
        // Otherwise the reference points into captions, and the next showCaption may invalidate
        // it.
        static const std::string none;
        return captions.empty() ? none : captions.back();
    }

    // The order of calls, e.g. "showCaption", "setStatus:record On".
    std::vector<std::string> calls;
    std::vector<std::string> captions;
    std::string trackName;
    std::string instrument;
    std::string dumpType;
    std::map<int, bool> enabled;
    std::vector<Row> rows;
    std::vector<Message> messages;
    std::vector<std::string> unsavedQuestions; // asked before an unsaved dump goes
    std::vector<Message> questions;
    bool answer = false; // what the user answers every question
    std::vector<std::string> statuses;
    int progressLow = 0;
    int progressHigh = 0;
    int progress = 0;
    bool progressVisible = false;
    std::vector<int> timerPeriods;

    // What the user has selected; tests set these.
    int inputPort = 0;
    int outputPort = 0;
    int channel = 0;
    UnsavedDumpAnswer unsavedAnswer = UnsavedDumpAnswer::Cancel;

private:
    void log(std::string call) { calls.push_back(std::move(call)); }

    std::mutex m_uiThread; // runOnUi carries out one piece of work at a time
};

} // namespace ferrowick::testing
