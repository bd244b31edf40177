#pragma once

#include <QString>

class QWidget;

// The Open and Save As file dialogs. Both start in the folder used last
// since the program started (at first the working folder); Save As
// suggests a name. Each answers the chosen path, or an empty one when the
// user cancelled.
class DumpFileDialogs {
public:
    QString askOpenPath(QWidget* parent);
    QString askSavePath(QWidget* parent, const QString& suggestedName);

    const QString& lastFolder() const { return m_lastFolder; }

private:
    void remember(const QString& path);

    QString m_lastFolder;
};
