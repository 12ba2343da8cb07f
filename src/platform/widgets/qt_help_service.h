#pragma once

#include "platform/help_service.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace dexil {

class HelpWindow;

// The help file in a help window of our own. There is one window, which a
// second request brings to the front; it belongs to the parent window and
// does not block it. The file's path is asked for at each request, since the
// program folder can change while the program runs.
class QtHelpService final : public HelpService {
public:
    QtHelpService(QWidget* parent, std::function<QString()> helpFilePath,
                  const QString& windowTitle);
    ~QtHelpService() override;

    QtHelpService(const QtHelpService&) = delete;
    QtHelpService& operator=(const QtHelpService&) = delete;

    void showContents() override;
    void showSearch() override;
    void showTopic(const QString& topicId) override;

private:
    HelpWindow& window();
    static void present(HelpWindow& window);

    QPointer<QWidget> parent_;
    std::function<QString()> helpFilePath_;
    QString windowTitle_;
    QPointer<HelpWindow> window_;
};

} // namespace dexil
