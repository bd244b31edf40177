#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <type_traits>

// Carries `work` out on the thread that `dialog` lives on (the user-interface
// thread) and returns its result once it is done: at once when called on that
// thread, else as a queued call that the calling worker waits for.
//
// With `closing`: once it is set, requests do nothing and answer a default
// result, those already queued too, so that a worker still running can finish
// while the dialog goes away.
template <typename Work>
auto runOnDialogThread(QObject& dialog, Work&& work, const std::atomic<bool>* closing = nullptr)
{
    using Result = std::invoke_result_t<Work&>;
    const auto connection =
        QThread::currentThread() == dialog.thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection;
    const auto isClosing = [closing] { return closing != nullptr && closing->load(); };
    const auto unlessClosing = [&work, &isClosing]() -> Result {
        if (isClosing())
            return Result();
        return work();
    };
    if constexpr (std::is_void_v<Result>) {
        if (!isClosing())
            QMetaObject::invokeMethod(&dialog, unlessClosing, connection);
    } else {
        Result result{};
        if (!isClosing())
            QMetaObject::invokeMethod(&dialog, unlessClosing, connection, &result);
        return result;
    }
}
