/*
 * Asks for file paths with Qt's own dialog. Both questions start in m_lastFolder and change it
 * only after an accepted choice, so a cancel keeps the old folder. Sizing the columns and renaming
 * on a new file type work on child widgets found by Qt's internal object names; where no such
 * child is found, that step is left out.
 */
#include "ferrowick/qt/DumpFileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>

#include "ferrowick/window_texts.h"

namespace {

// The dialog as large as its columns need: the name column takes the
// extra room, Size, Type and Date keep their whole texts.
void showWholeColumns(QFileDialog& dialog)
{
    // At least 720 by 440, and larger where the size hint asks for it.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(720, 440)));
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details)
        return;
    QHeaderView* header = details->header();
    // Otherwise the last column would also stretch and share the spare width with the name in
    // column 0.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

QFileDialog::Options ownDialog()
{
    // The same dialog on every desktop, so that the columns are ours to size.
    return QFileDialog::DontUseNativeDialog;
}

} // namespace

QString DumpFileDialogs::askOpenPath(QWidget* parent)
{
    QFileDialog dialog(parent, QStringLiteral("Open"), m_lastFolder);
    // Comes before showWholeColumns, which needs the Qt widgets that a native dialog does not
    // have.
    dialog.setOptions(ownDialog());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromLatin1(kOpenFileFilter));
    showWholeColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    remember(dialog.selectedFiles().constFirst());
    return dialog.selectedFiles().constFirst();
}

QString DumpFileDialogs::askSavePath(QWidget* parent, const QString& suggestedName)
{
    QFileDialog dialog(parent, QStringLiteral("Save As"), m_lastFolder);
    dialog.setOptions(ownDialog());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QString midi = QString::fromLatin1(kMidiFileFilter);
    const QString sysex = QString::fromLatin1(kSysexFileFilter);
    dialog.setNameFilter(QString::fromLatin1(kSaveFileFilter));
    dialog.setDefaultSuffix(QString::fromLatin1(kDefaultExtension));
    dialog.selectFile(suggestedName);
    // The kind chosen is the kind written: the name's extension follows it.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, sysex](const QString& filter) {
        // Any filter other than the sysex one gets the default extension.
        const QString extension = QString::fromLatin1(filter == sysex ? kSysexExtension : kDefaultExtension);
        dialog.setDefaultSuffix(extension);
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return;
        const QString text = name->text();
        const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
        // The dot must lie in the last path part and not begin the text: "bank.old" keeps "bank."
        // and gets the new extension, while ".bank" and "my.dir/bank" stay as typed.
        if (dot > 0 && dot > text.lastIndexOf(QLatin1Char('/')))
            name->setText(text.left(dot + 1) + extension);
    });
    showWholeColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    remember(dialog.selectedFiles().constFirst());
    return dialog.selectedFiles().constFirst();
}

void DumpFileDialogs::remember(const QString& path)
{
    m_lastFolder = QFileInfo(path).absolutePath();
}
