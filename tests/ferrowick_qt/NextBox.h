#pragma once

// Answers the next window that opens over Ferrowick's dialog (a message
// box, the about box, a menu), as a user would.

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "ferrowick/qt/Controller.h"

// `handle` gets the next window that opens over the dialog and closes it;
// one it leaves open is closed after it.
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

// Closes the next message box with `button` (Enter, its default button,
// when NoButton) and remembers what it said.
inline std::unique_ptr<NextWindow> closeNextBox(BoxSeen& seen,
                                                QMessageBox::StandardButton button = QMessageBox::NoButton)
{
    return std::make_unique<NextWindow>([&seen, button](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        QVERIFY(box);
        seen = {box->windowTitle(), box->text(), box->icon()};
        if (button == QMessageBox::NoButton) {
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        QAbstractButton* answer = box->button(button);
        QVERIFY(answer);
        answer->click();
    });
}
