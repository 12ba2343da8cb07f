/*
 * Runs Qt's file dialog to open or save and returns one absolute path, or an empty string if
 * nothing was chosen; both requests go through pick() and differ only in the modes they pass.
 */
#include "qt_file_dialog.h"

#include "platform/file_filter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace dexil {

QtFileDialog::QtFileDialog(QWidget* parent) : parent_(parent) {}

void QtFileDialog::setParent(QWidget* parent)
{
    parent_ = parent;
}

QString QtFileDialog::getOpenFileName(const QString& title, const QString& filter,
                                      const QString& startFolder)
{
    return pick(title, filter, startFolder, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

QString QtFileDialog::getSaveFileName(const QString& title, const QString& filter,
                                      const QString& startFolder)
{
    return pick(title, filter, startFolder, QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

QString QtFileDialog::pick(const QString& title, const QString& filter, const QString& startFolder,
                           QFileDialog::AcceptMode accept, QFileDialog::FileMode files)
{
    // Without a start folder the dialog opens in the process's current one.
    QFileDialog dialog(parent_, title, startFolder.isEmpty() ? QDir::currentPath() : startFolder);
    dialog.setAcceptMode(accept);
    dialog.setFileMode(files);
    const QStringList nameFilters = qtNameFilters(filter);
    // With no filters given, the dialog keeps its default.
    if (!nameFilters.isEmpty())
        dialog.setNameFilters(nameFilters);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return {};
    // Both file modes in use let the user choose a single name, so the first is the whole answer.
    return QFileInfo(chosen.first()).absoluteFilePath();
}

} // namespace dexil
