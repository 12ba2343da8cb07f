#pragma once

#include "platform/file_dialog.h"

#include <QString>
#include <deque>
#include <vector>

namespace dexil::test {

// Records every Open and Save dialog asked for and answers from one queue
// the test fills: a path, or "" for Cancel. With the queue empty the user
// cancels.
class FakeFileDialog final : public FileDialog {
public:
    struct Call {
        QString title;
        QString filter;
        QString startFolder;
        bool save = false; // a Save dialog rather than an Open one
        bool operator==(const Call&) const = default;
    };

    void queueResult(const QString& path) { results_.push_back(path); }
    void queueCancel() { results_.push_back(QString()); }

    QString getOpenFileName(const QString& title, const QString& filter,
                            const QString& startFolder) override
    {
        calls_.push_back({title, filter, startFolder});
        return answer();
    }

    QString getSaveFileName(const QString& title, const QString& filter,
                            const QString& startFolder) override
    {
        calls_.push_back({title, filter, startFolder, true});
        return answer();
    }

    const std::vector<Call>& calls() const { return calls_; }
    std::size_t pendingResults() const { return results_.size(); }

private:
    QString answer()
    {
        if (results_.empty())
            return {};
        const QString result = results_.front();
        results_.pop_front();
        return result;
    }

    std::vector<Call> calls_;
    std::deque<QString> results_;
};

} // namespace dexil::test
