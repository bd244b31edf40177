#pragma once

// For the screenshot drivers: calls `then` once `isUp` holds, checking every
// 100 ms on `context`'s thread.

#include <QObject>
#include <QTimer>

#include <functional>

inline void whenUp(QObject* context, std::function<bool()> isUp, std::function<void()> then)
{
    auto* timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [timer, isUp, then] {
        if (!isUp())
            return;
        timer->stop();
        then();
    });
    timer->start(100);
}
