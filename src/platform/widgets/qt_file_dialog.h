#pragma once

#include "platform/file_dialog.h"

#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace dexil {

// The Open dialog of Qt (the desktop's own when it offers one) over a parent
// window, for an existing file, and its Save dialog for a file to write.
class QtFileDialog final : public FileDialog {
public:
    explicit QtFileDialog(QWidget* parent);

    // The window the dialog belongs to; a window that is destroyed is
    // forgotten, and the dialog then has no parent.
    void setParent(QWidget* parent);

    QString getOpenFileName(const QString& title, const QString& filter,
                            const QString& startFolder) override;
    QString getSaveFileName(const QString& title, const QString& filter,
                            const QString& startFolder) override;

private:
    // The dialog of either kind, modal over the parent; the absolute path
    // chosen, or "" when cancelled.
    QString pick(const QString& title, const QString& filter, const QString& startFolder,
                 QFileDialog::AcceptMode accept, QFileDialog::FileMode files);

    QPointer<QWidget> parent_;
};

} // namespace dexil
