#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "qt/DialogThread.h"
#include "qt/PortList.h"

namespace {

using namespace std::chrono_literals;

QApplication& application()
{
    static int argc = 1;
    static char name[] = "qt_common_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// Answers the dialog thread's requests until `worker` has ended. A worker
// still waiting after 10 s would keep its future's destructor waiting too:
// the test then ends the process at once.
template <typename T>
void serveUntilDone(std::future<T>& worker)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (worker.wait_for(1ms) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "the worker still waits for the dialog's thread after 10 s\n");
            std::_Exit(EXIT_FAILURE);
        }
        QCoreApplication::sendPostedEvents();
    }
}

TEST(DialogThread, AWorkersRequestRunsOnTheDialogsThreadAndAnswers)
{
    application();
    QObject dialog;
    const QThread* const dialogThread = QThread::currentThread();

    std::future<bool> worker = std::async(std::launch::async, [&] {
        const QThread* ranOn = nullptr;
        const int answer = runOnDialogThread(dialog, [&] {
            ranOn = QThread::currentThread();
            return 42;
        });
        bool setOnDialogThread = false;
        runOnDialogThread(dialog, [&] { setOnDialogThread = QThread::currentThread() == dialogThread; });
        return answer == 42 && ranOn == dialogThread && setOnDialogThread;
    });
    serveUntilDone(worker);
    EXPECT_TRUE(worker.get());

    // On the dialog's own thread the work runs at once, without an event loop.
    EXPECT_EQ(runOnDialogThread(dialog, [] { return std::string("now"); }), "now");
}

// The dialog going away: a request already queued, and any later one, do
// nothing and answer a default result, so that the worker can finish.
TEST(DialogThread, RequestsDoNothingOnceTheDialogIsClosing)
{
    application();
    QObject dialog;
    std::atomic<bool> closing{false};
    std::atomic<int> runs{0};

    std::future<int> worker = std::async(std::launch::async, [&] {
        const int queued = runOnDialogThread(
            dialog, [&] { return ++runs; }, &closing);
        const int later = runOnDialogThread(
            dialog, [&] { return ++runs; }, &closing);
        runOnDialogThread(
            dialog, [&] { ++runs; }, &closing);
        return queued + later;
    });
    // The first request is queued (nothing serves it yet) when closing is set.
    ASSERT_NE(worker.wait_for(200ms), std::future_status::ready);
    closing = true;
    serveUntilDone(worker);
    EXPECT_EQ(worker.get(), 0);
    EXPECT_EQ(runs, 0);
}

const char* portNames(std::uint16_t index)
{
    static const char* const names[] = {"Kl\xC3\xA4ng MIDI 1", "Midi Through Port-0"};
    return names[index];
}

TEST(PortList, FillsUtf8NamesOrTheNoneEntryAndSelectsTheFirst)
{
    application();
    QComboBox list;
    list.addItem(QStringLiteral("left from before"));

    EXPECT_EQ(fillPortList(list, 2, portNames, "no ports"), 2);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.itemText(0), QString::fromUtf8("Kl\xC3\xA4ng MIDI 1"));
    EXPECT_EQ(list.itemText(0).size(), 12); // the two UTF-8 bytes are one character
    EXPECT_EQ(list.itemText(1), QStringLiteral("Midi Through Port-0"));
    EXPECT_EQ(list.currentIndex(), 0);

    EXPECT_EQ(fillPortList(list, 0, portNames, "no ports"), 0);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.itemText(0), QStringLiteral("no ports"));
    EXPECT_EQ(list.currentIndex(), 0);
}

} // namespace
