#include "qt/PortList.h"

#include <QComboBox>
#include <QString>

std::uint16_t fillPortList(QComboBox& list, std::uint16_t count, const char* (*portName)(std::uint16_t),
                           const char* noneText)
{
    list.clear();
    for (std::uint16_t i = 0; i < count; ++i)
        list.addItem(QString::fromUtf8(portName(i)));
    if (count == 0)
        list.addItem(QString::fromLatin1(noneText));
    list.setCurrentIndex(0);
    return count;
}
