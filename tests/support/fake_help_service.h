#pragma once

#include "platform/help_service.h"

#include <QString>
#include <vector>

namespace dexil::test {

// Records the help commands in the order they were given: "contents" or
// "search".
class FakeHelpService final : public HelpService {
public:
    void showContents() override { calls_.push_back(QStringLiteral("contents")); }
    void showSearch() override { calls_.push_back(QStringLiteral("search")); }

    const std::vector<QString>& calls() const { return calls_; }

private:
    std::vector<QString> calls_;
};

} // namespace dexil::test
