#pragma once

#include "platform/help_file.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QTextBrowser;

namespace dexil {

// The help window: the help file in a browser, and beside it a search pane
// with the keyword list. It does not block the window it belongs to.
class HelpWindow final : public QWidget {
    Q_OBJECT

public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Reads the help file when it is another file than the one shown, or has
    // changed, or could not be read last time. A file that cannot be read is
    // shown as a message in the window.
    void load(const QString& path);

    // The beginning of the file, without the search pane.
    void showContentsPage();

    // The search pane, with the keyword field ready for typing.
    void showSearchPane();

    // Scrolls the browser to the topic of that id.
    void showTopic(const QString& topicId);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showMessage(const QString& text);
    void fillKeywords(const HelpDocument& document);
    void filterKeywords(const QString& typed);
    void moveInKeywords(int step);
    void showChosenKeyword();
    void showKeyword(QListWidgetItem* item);

    QSplitter* splitter_;
    QTextBrowser* text_;
    QWidget* searchPane_;
    QLineEdit* keyword_;
    QListWidget* keywords_;
    QPushButton* show_;

    QString loadedPath_;
    QDateTime loadedModified_;
    qint64 loadedSize_ = -1;
    bool loaded_ = false;
};

} // namespace dexil
