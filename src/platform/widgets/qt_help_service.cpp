/*
 * Serves each help request in the same order: get the one window, load the file, choose the page,
 * present the window. Loading comes before the page because reading a changed file clears the
 * window's places.
 */
#include "qt_help_service.h"

#include "help_window.h"

#include <utility>

namespace dexil {

QtHelpService::QtHelpService(QWidget* parent, std::function<QString()> helpFilePath,
                             const QString& windowTitle)
    : parent_(parent), helpFilePath_(std::move(helpFilePath)), windowTitle_(windowTitle)
{
}

QtHelpService::~QtHelpService()
{
    // If the parent has already deleted the window, the pointer is null and this does nothing.
    delete window_.data();
}

void QtHelpService::showContents()
{
    HelpWindow& help = window();
    help.load(helpFilePath_ ? helpFilePath_() : QString());
    help.showContentsPage();
    present(help);
}

void QtHelpService::showSearch()
{
    HelpWindow& help = window();
    help.load(helpFilePath_ ? helpFilePath_() : QString());
    help.showSearchPane();
    present(help);
}

void QtHelpService::showTopic(const QString& topicId)
{
    HelpWindow& help = window();
    help.load(helpFilePath_ ? helpFilePath_() : QString());
    help.showTopicPage(topicId);
    present(help);
}

HelpWindow& QtHelpService::window()
{
    // Also true after the window was destroyed, so the next request makes a new one.
    if (!window_) {
        window_ = new HelpWindow(parent_);
        window_->setWindowTitle(windowTitle_);
    }
    return *window_;
}

void QtHelpService::present(HelpWindow& window)
{
    window.fitScreen();
    // show() alone would leave a minimized window minimized.
    if (window.isMinimized())
        window.showNormal();
    else
        window.show();
    window.raise();
    window.activateWindow();
}

} // namespace dexil
