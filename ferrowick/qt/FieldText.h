#pragma once

#include <QString>

#include <string>

// Texts of the document fields are 8-bit; Latin-1 keeps every byte as it is.
inline QString fromBytes(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toBytes(const QString& text)
{
    return text.toLatin1().toStdString();
}
