#pragma once

#include "platform/file_dialog.h"

#include <QString>
#include <deque>
#include <vector>

namespace dexil::test {

// Records every Open dialog asked for and answers from a queue the test
// fills: a path, or "" for Cancel. With the queue empty the user cancels.
class FakeFileDialog final : public FileDialog {
public:
    struct Call {
        QString title;
        QString filter;
        QString startFolder;
        bool operator==(const Call&) const = default;
    };

    void queueResult(const QString& path) { results_.push_back(path); }
    void queueCancel() { results_.push_back(QString()); }

    QString getOpenFileName(const QString& title, const QString& filter,
                            const QString& startFolder) override
    {
        calls_.push_back({title, filter, startFolder});
        if (results_.empty())
            return {};
        const QString result = results_.front();
        results_.pop_front();
        return result;
    }

    const std::vector<Call>& calls() const { return calls_; }
    std::size_t pendingResults() const { return results_.size(); }

private:
    std::vector<Call> calls_;
    std::deque<QString> results_;
};

} // namespace dexil::test
