#pragma once

#include "platform/help_file.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QTextBrowser;
class QUrl;

namespace dexil {

// The help window: the help file in a browser, and beside it a search pane
// with the keyword list. It does not block the window it belongs to. Back
// and Forward (Alt+Left, Alt+Right) retrace the places shown: the
// beginning, the topics chosen and the links followed.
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

    // The topic of that id, without the search pane.
    void showTopicPage(const QString& topicId);

    // Scrolls the browser to the topic of that id ("": the beginning).
    void showTopic(const QString& topicId);

    // The place shown before the current one, and the one left by Back.
    void goBack();
    void goForward();

    // Shrinks the window, and moves it, as far as needed for its frame to
    // lie within the available area of its screen.
    void fitScreen();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showMessage(const QString& text);
    void fillKeywords(const HelpDocument& document);
    void filterKeywords(const QString& typed);
    void moveInKeywords(int step);
    void showChosenKeyword();
    void showKeyword(QListWidgetItem* item);
    void followLink(const QUrl& link);
    // Shows a place: "" is the beginning, any other the topic of that id.
    void showPlace(const QString& place);
    void updateHistoryButtons();

    QSplitter* splitter_;
    QTextBrowser* text_;
    QWidget* searchPane_;
    QLineEdit* keyword_;
    QListWidget* keywords_;
    QPushButton* show_;
    QPushButton* back_;
    QPushButton* forward_;

    // The places shown: the current one, and those Back and Forward lead to
    // (the nearest last).
    QString place_;
    QStringList backward_;
    QStringList forwardPlaces_;

    QString loadedPath_;
    QDateTime loadedModified_;
    qint64 loadedSize_ = -1;
    bool loaded_ = false;
};

} // namespace dexil
