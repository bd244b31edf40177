#pragma once

// Answers the next window that opens over Ferrowick's dialog (a message
// box, the about box, a menu), as a user would.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "ferrowick/qt/Controller.h"

// `handle` gets the next window that opens over the dialog and closes it.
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
                m_handle(window);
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

// Closes the next message box with `button` (its default way out when
// NoButton) and remembers what it said.
inline std::unique_ptr<NextWindow> closeNextBox(BoxSeen& seen,
                                                QMessageBox::StandardButton button = QMessageBox::NoButton)
{
    return std::make_unique<NextWindow>([&seen, button](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        QVERIFY(box);
        seen = {box->windowTitle(), box->text(), box->icon()};
        if (button == QMessageBox::NoButton) {
            box->accept();
            return;
        }
        QAbstractButton* answer = box->button(button);
        QVERIFY(answer);
        answer->click();
    });
}
