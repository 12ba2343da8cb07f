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
    QFileDialog dialog(parent_, title, startFolder.isEmpty() ? QDir::currentPath() : startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList nameFilters = qtNameFilters(filter);
    if (!nameFilters.isEmpty())
        dialog.setNameFilters(nameFilters);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return {};
    return QFileInfo(chosen.first()).absoluteFilePath();
}

QString QtFileDialog::getSaveFileName(const QString& title, const QString& filter,
                                      const QString& startFolder)
{
    QFileDialog dialog(parent_, title, startFolder.isEmpty() ? QDir::currentPath() : startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList nameFilters = qtNameFilters(filter);
    if (!nameFilters.isEmpty())
        dialog.setNameFilters(nameFilters);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return {};
    return QFileInfo(chosen.first()).absoluteFilePath();
}

} // namespace dexil
