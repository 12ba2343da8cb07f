#pragma once

#include "platform/help_service.h"

#include <QString>
#include <vector>

namespace dexil::test {

// Records the help commands in the order they were given: "contents",
// "search" or "topic:" and the topic's id.
class FakeHelpService final : public HelpService {
public:
    void showContents() override { calls_.push_back(QStringLiteral("contents")); }
    void showSearch() override { calls_.push_back(QStringLiteral("search")); }
    void showTopic(const QString& topicId) override
    {
        calls_.push_back(QStringLiteral("topic:") + topicId);
    }

    const std::vector<QString>& calls() const { return calls_; }

private:
    std::vector<QString> calls_;
};

} // namespace dexil::test
