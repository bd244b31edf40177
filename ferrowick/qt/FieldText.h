#pragma once

#include <QString>

#include <string>

#include "midi/text_encoding.h"

// The document's texts are bytes: UTF-8, or shown as Latin-1 where they are
// not valid UTF-8 (the document keeps those bytes until the user edits the
// text). What the user types is stored as UTF-8, so no character is lost.
inline QString fromBytes(const std::string& text)
{
    return QString::fromStdString(midi::utf8FromStoredText(text));
}

inline std::string toBytes(const QString& text)
{
    return text.toStdString();
}
