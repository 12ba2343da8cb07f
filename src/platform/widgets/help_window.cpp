/*
 * Shows one HTML text in a browser and moves through it by place, a place being an anchor's id or
 * the empty string for the top. load() fills the text and the keyword list and empties the
 * history, so it has to run before a place in the file is asked for. Contents, links within the
 * file and chosen keywords then meet in showTopic(), which records the place being left and lets
 * showPlace() scroll. goBack() and goForward() move places between two stacks. Filtering hides
 * rows of the list instead of removing them, so code that walks the rows has to test isHidden().
 */
#include "help_window.h"

#include "platform/help_index.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace dexil {

namespace {

// Each list item carries its topic id and keyword beside its visible text, so filterKeywords() can
// rebuild an index entry from the item alone.
constexpr int kTopicIdRole = Qt::UserRole;
constexpr int kKeywordRole = Qt::UserRole + 1;
constexpr int kSearchPaneWidth = 220;

} // namespace

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), splitter_(new QSplitter), text_(new QTextBrowser),
      searchPane_(new QWidget), keyword_(new QLineEdit), keywords_(new QListWidget),
      show_(new QPushButton(tr("&Show"))), back_(new QPushButton(tr("Back"))),
      forward_(new QPushButton(tr("Forward")))
{
    setObjectName(QStringLiteral("helpWindow"));
    text_->setObjectName(QStringLiteral("helpText"));
    searchPane_->setObjectName(QStringLiteral("helpSearchPane"));
    keyword_->setObjectName(QStringLiteral("helpKeyword"));
    keywords_->setObjectName(QStringLiteral("helpKeywords"));
    show_->setObjectName(QStringLiteral("helpShow"));

    back_->setObjectName(QStringLiteral("helpBack"));
    forward_->setObjectName(QStringLiteral("helpForward"));
    // The keys act at once, not after a button's animated press.
    const auto key = [this](QKeyCombination combination, void (HelpWindow::*go)()) {
        // An action added to the window answers its shortcut whichever child has the focus.
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(combination));
        addAction(action);
        connect(action, &QAction::triggered, this, go);
    };
    key(Qt::ALT | Qt::Key_Left, &HelpWindow::goBack);
    key(Qt::ALT | Qt::Key_Right, &HelpWindow::goForward);
    back_->setToolTip(tr("Back (Alt+Left)"));
    forward_->setToolTip(tr("Forward (Alt+Right)"));

    // Links within the file go through the window's own history; others
    // open outside.
    text_->setOpenLinks(false);

    auto* prompt = new QLabel(tr("&Type the first letters of a keyword:"));
    prompt->setWordWrap(true);
    prompt->setBuddy(keyword_);
    keyword_->installEventFilter(this);
    auto* paneLayout = new QVBoxLayout(searchPane_);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->addWidget(prompt);
    paneLayout->addWidget(keyword_);
    paneLayout->addWidget(keywords_, 1);
    paneLayout->addWidget(show_);

    auto* contents = new QPushButton(tr("&Contents"));
    contents->setObjectName(QStringLiteral("helpContentsButton"));
    auto* search = new QPushButton(tr("S&earch"));
    search->setObjectName(QStringLiteral("helpSearchButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(search);
    buttons->addWidget(back_);
    buttons->addWidget(forward_);
    buttons->addStretch(1);

    splitter_->addWidget(searchPane_);
    splitter_->addWidget(text_);
    splitter_->setStretchFactor(1, 1);
    splitter_->setCollapsible(0, false);
    splitter_->setCollapsible(1, false);
    // The initial split of the 800 wide window is 220 for the search pane and 580 for the text.
    splitter_->setSizes({kSearchPaneWidth, 800 - kSearchPaneWidth});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(splitter_, 1);
    resize(800, 560);
    setMinimumSize(2 * kSearchPaneWidth, 200);

    connect(contents, &QPushButton::clicked, this, &HelpWindow::showContentsPage);
    connect(search, &QPushButton::clicked, this, &HelpWindow::showSearchPane);
    connect(keyword_, &QLineEdit::textChanged, this, &HelpWindow::filterKeywords);
    connect(keyword_, &QLineEdit::returnPressed, this, &HelpWindow::showChosenKeyword);
    connect(keywords_, &QListWidget::itemActivated, this, &HelpWindow::showKeyword);
    // filterKeywords() makes no item current when nothing matches, and this then disables Show.
    connect(keywords_, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) { show_->setEnabled(current != nullptr); });
    connect(show_, &QPushButton::clicked, this, &HelpWindow::showChosenKeyword);
    show_->setEnabled(false);
    connect(back_, &QPushButton::clicked, this, &HelpWindow::goBack);
    connect(forward_, &QPushButton::clicked, this, &HelpWindow::goForward);
    connect(text_, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    updateHistoryButtons();
}

void HelpWindow::load(const QString& path)
{
    const QFileInfo info(path);
    // An unchanged file keeps its scroll position and history. After a failed read loaded_ is
    // false, so the next call reads again even if path, time and size are the same.
    if (loaded_ && path == loadedPath_ && info.lastModified() == loadedModified_ &&
        info.size() == loadedSize_)
        return;

    const HelpFileResult read = readHelpFile(path);
    loadedPath_ = path;
    loadedModified_ = info.lastModified();
    loadedSize_ = info.size();
    loaded_ = read.ok();
    // Another text: the places of the old one lead nowhere.
    place_.clear();
    backward_.clear();
    forwardPlaces_.clear();
    updateHistoryButtons();
    // A failed read also empties the keyword list, so no entry leads to a topic of the earlier
    // text.
    if (!read.ok()) {
        showMessage(read.failure->text());
        fillKeywords({});
        return;
    }
    text_->setHtml(read.document.html);
    fillKeywords(read.document);
}

void HelpWindow::showContentsPage()
{
    // Null and empty strings compare equal in Qt, so asking for the beginning while it is the
    // current place adds nothing to the history.
    searchPane_->hide();
    showTopic(QString());
    text_->setFocus();
}

void HelpWindow::showTopicPage(const QString& topicId)
{
    searchPane_->hide();
    showTopic(topicId);
    text_->setFocus();
}

void HelpWindow::showSearchPane()
{
    // A pane that was hidden comes back with no width of its own.
    if (searchPane_->isHidden()) {
        searchPane_->show();
        const int total = splitter_->width();
        // A splitter 800 wide is shared as 220 and 580. One 300 wide would leave the text 80, so
        // it asks for 220 and 220, which the splitter scales to its real width.
        splitter_->setSizes({kSearchPaneWidth, qMax(total - kSearchPaneWidth, kSearchPaneWidth)});
    }
    keyword_->setFocus();
    // With the old keyword selected, the first letter typed replaces it.
    keyword_->selectAll();
}

void HelpWindow::showTopic(const QString& topicId)
{
    // Choosing the current topic again only scrolls back to it. From the beginning, topics "a" and
    // "b" leave "" and "a" in backward_; Back then shows "a" and keeps "b" for Forward, and
    // choosing "c" next drops "b".
    if (topicId != place_) {
        backward_.append(place_);
        forwardPlaces_.clear();
        place_ = topicId;
    }
    showPlace(place_);
    updateHistoryButtons();
}

void HelpWindow::goBack()
{
    // The shortcut can arrive while the button is disabled, and takeLast() needs an entry.
    if (backward_.isEmpty())
        return;
    // The current place has to be saved before the next line overwrites it.
    forwardPlaces_.append(place_);
    place_ = backward_.takeLast();
    showPlace(place_);
    updateHistoryButtons();
}

void HelpWindow::goForward()
{
    if (forwardPlaces_.isEmpty())
        return;
    backward_.append(place_);
    place_ = forwardPlaces_.takeLast();
    showPlace(place_);
    updateHistoryButtons();
}

void HelpWindow::showPlace(const QString& place)
{
    // The beginning has no anchor to scroll to, so the scroll bars are set directly.
    if (place.isEmpty()) {
        text_->verticalScrollBar()->setValue(0);
        text_->horizontalScrollBar()->setValue(0);
    } else {
        text_->scrollToAnchor(place);
    }
}

void HelpWindow::updateHistoryButtons()
{
    back_->setEnabled(!backward_.isEmpty());
    forward_->setEnabled(!forwardPlaces_.isEmpty());
}

void HelpWindow::followLink(const QUrl& link)
{
    // A link such as "#printing" has only a fragment and shows the topic "printing". One such as
    // "other.html#printing" has a path as well and goes to the desktop.
    if (link.isRelative() && link.path().isEmpty() && link.hasFragment())
        showTopic(link.fragment());
    else
        QDesktopServices::openUrl(link);
}

void HelpWindow::fitScreen()
{
    const QScreen* shownOn = screen();
    if (!shownOn)
        return;
    const QRect available = shownOn->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    // The room is for the window without its frame, and at least 1 by 1 so that the sizes below
    // stay valid.
    const QSize room = (available.size() - frame).expandedTo(QSize(1, 1));
    // The minimum goes down first, because resize() cannot go below it: on a screen with room for
    // 400, the minimum width of 440 would win.
    setMinimumSize(minimumSize().boundedTo(room));
    if (width() > room.width() || height() > room.height())
        resize(size().boundedTo(room));
    // Read again, since the resize may have changed it.
    const QRect outer = frameGeometry();
    // QRect::right() is the last column inside, hence the + 1. In an area from 0 to 1023, a frame
    // 800 wide at 500 moves to 1024 - 800 = 224. For a frame wider than the area, the outer max
    // keeps the left edge in view.
    const int left =
        std::max(available.left(), std::min(outer.left(), available.right() + 1 - outer.width()));
    const int top =
        std::max(available.top(), std::min(outer.top(), available.bottom() + 1 - outer.height()));
    if (left != outer.left() || top != outer.top())
        move(left, top);
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The arrow keys in the keyword field move through the list, so the user
    // can type and pick without leaving the field.
    if (watched == keyword_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            moveInKeywords(key == Qt::Key_Down ? 1 : -1);
            // True keeps the key from the line edit.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HelpWindow::showMessage(const QString& text)
{
    // Escaped, so that a "<" or "&" in the message is shown and not read as markup.
    text_->setHtml(QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()));
}

void HelpWindow::fillKeywords(const HelpDocument& document)
{
    keywords_->clear();
    for (const HelpIndexEntry& entry : helpIndex(document.topics)) {
        // The constructor appends the item to the list, which owns it and deletes it in clear().
        auto* item = new QListWidgetItem(entry.text, keywords_);
        item->setData(kTopicIdRole, entry.topicId);
        item->setData(kKeywordRole, entry.keyword);
    }
    // New items start visible, while the field may still hold text from before.
    filterKeywords(keyword_->text());
}

void HelpWindow::filterKeywords(const QString& typed)
{
    QListWidgetItem* first = nullptr;
    for (int row = 0; row < keywords_->count(); ++row) {
        QListWidgetItem* item = keywords_->item(row);
        const HelpIndexEntry entry{item->text(), item->data(kKeywordRole).toString(),
                                   item->data(kTopicIdRole).toString()};
        const bool listed = matchesTyped(entry, typed);
        item->setHidden(!listed);
        if (listed && !first)
            first = item;
    }
    // The first match becomes current, so Return shows it at once. Without a match this is null
    // and clears the selection.
    keywords_->setCurrentItem(first);
    if (first)
        keywords_->scrollToItem(first);
}

void HelpWindow::moveInKeywords(int step)
{
    int row = keywords_->currentRow();
    // Hidden rows are stepped over: from row 1 with rows 2 and 3 hidden, Down reaches row 4. With
    // no visible row ahead the current one stays. Without a current row the start is -1, so Down
    // begins at row 0 and Up does nothing.
    for (int next = row + step; next >= 0 && next < keywords_->count(); next += step) {
        if (!keywords_->item(next)->isHidden()) {
            row = next;
            break;
        }
    }
    if (row >= 0)
        keywords_->setCurrentRow(row);
}

void HelpWindow::showChosenKeyword()
{
    QListWidgetItem* item = keywords_->currentItem();
    if (item && !item->isHidden())
        showKeyword(item);
}

// Uses showTopic() rather than showTopicPage(), so the search pane stays open and the focus stays
// put for the next pick.
void HelpWindow::showKeyword(QListWidgetItem* item)
{
    if (item)
        showTopic(item->data(kTopicIdRole).toString());
}

} // namespace dexil
