#include "qt_message_service.h"

#include <QMessageBox>
#include <utility>

namespace dexil {

QtMessageService::QtMessageService(QWidget* parent, std::function<QString()> title)
    : parent_(parent), title_(std::move(title))
{
}

QtMessageService::QtMessageService(QWidget* parent, const QString& title)
    : QtMessageService(parent, [title] { return title; })
{
}

void QtMessageService::setParent(QWidget* parent)
{
    parent_ = parent;
}

void QtMessageService::information(const QString& text)
{
    QMessageBox::information(parent_, title_ ? title_() : QString(), text);
}

Answer QtMessageService::question(const QString& text)
{
    const QMessageBox::StandardButton pressed =
        QMessageBox::question(parent_, title_ ? title_() : QString(), text,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

} // namespace dexil
