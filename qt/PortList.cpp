/*
 * Carries port names into a combo box. Filling always starts over at the first entry; refreshing
 * reads the shown entries back, lets refreshedChoice compare them, and rebuilds the list only if
 * it answers with a position.
 */
#include "qt/PortList.h"

#include <QComboBox>
#include <QString>

#include <string>
#include <vector>

namespace {

void addNames(QComboBox& list, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        list.addItem(QString::fromStdString(name));
}

} // namespace

std::uint16_t fillPortList(QComboBox& list, std::uint16_t count, const char* (*portName)(std::uint16_t),
                           const char* noneText)
{
    list.clear();
    addNames(list, portListNames(count, portName, noneText));
    list.setCurrentIndex(0);
    // This is 0 when there is no port, although the list then holds one entry.
    return count;
}

bool refreshPortList(QComboBox& list, std::uint16_t count, const char* (*portName)(std::uint16_t), const char* noneText)
{
    const std::vector<std::string> names = portListNames(count, portName, noneText);
    std::vector<std::string> shown;
    for (int i = 0; i < list.count(); ++i)
        shown.push_back(list.itemText(i).toStdString());
    // The chosen text must be read before clear() below, which loses it.
    const std::optional<int> choice = refreshedChoice(shown, list.currentText().toStdString(), names);
    if (!choice)
        return false;
    list.clear();
    addNames(list, names);
    list.setCurrentIndex(*choice);
    return true;
}
