#pragma once

#include <QDialog>

#include "midi/event.h"

class QPlainTextEdit;

// A read-only view of one message's bytes, 16 to a row (ByteRows): the text
// can be selected and copied. It opens from the events list.
class ByteView : public QDialog {
    Q_OBJECT
public:
    ByteView(const midi::event& message, std::size_t number, QWidget* parent = nullptr);

    QPlainTextEdit* text() const { return m_text; }

private:
    QPlainTextEdit* m_text = nullptr;
};
