#pragma once

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "ferrowick/qt/Controller.h"

// Answers the next window that opens over the dialog (a message box, the
// about box, a menu): `handle` gets it and closes it; one it leaves open
// is closed after it.
class NextWindow : public QObject {
public:
    explicit NextWindow(std::function<void(QWidget*)> handle) : m_handle(std::move(handle))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            QWidget* window = QApplication::activePopupWidget();
            if (!window)
                window = QApplication::activeModalWidget();
            if (window && !qobject_cast<Controller*>(window)) {
                m_poll.stop();
                seen = true;
                QPointer<QWidget> handled(window);
                m_handle(window);
                // A handler that failed half-way must not leave the window
                // waiting for an answer that never comes.
                if (handled && handled->isVisible() && !qobject_cast<QMenu*>(window))
                    handled->close();
            }
        });
        m_poll.start(20);
    }
    bool seen = false;

private:
    std::function<void(QWidget*)> m_handle;
    QTimer m_poll;
};

struct BoxSeen {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Closes the next message box with Enter (its default button) and
// remembers what it said.
inline std::unique_ptr<NextWindow> closeNextBox(BoxSeen& seen)
{
    return std::make_unique<NextWindow>([&seen](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        QVERIFY(box);
        seen = {box->windowTitle(), box->text(), box->icon()};
        QTest::keyClick(box, Qt::Key_Return);
    });
}
