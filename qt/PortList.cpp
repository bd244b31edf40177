#include "qt/PortList.h"

#include <QComboBox>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace {

QStringList portNames(std::uint16_t count, const char* (*portName)(std::uint16_t), const char* noneText)
{
    QStringList names;
    for (std::uint16_t i = 0; i < count; ++i)
        names << QString::fromUtf8(portName(i));
    if (count == 0)
        names << QString::fromLatin1(noneText);
    return names;
}

} // namespace

std::uint16_t fillPortList(QComboBox& list, std::uint16_t count, const char* (*portName)(std::uint16_t),
                           const char* noneText)
{
    list.clear();
    list.addItems(portNames(count, portName, noneText));
    list.setCurrentIndex(0);
    return count;
}

bool refreshPortList(QComboBox& list, std::uint16_t count, const char* (*portName)(std::uint16_t), const char* noneText)
{
    const QStringList names = portNames(count, portName, noneText);
    QStringList shown;
    for (int i = 0; i < list.count(); ++i)
        shown << list.itemText(i);
    if (names == shown)
        return false;
    const QString chosen = list.currentText();
    list.clear();
    list.addItems(names);
    list.setCurrentIndex(std::max(0, static_cast<int>(names.indexOf(chosen))));
    return true;
}
