#pragma once

#include "platform/message_service.h"

#include <QString>
#include <deque>
#include <vector>

namespace dexil::test {

// Records every message shown and answers questions from a queue the test
// fills; with the queue empty it answers No, the default button.
class FakeMessageService final : public MessageService {
public:
    enum class Kind { Information, Question };

    struct Message {
        Kind kind;
        QString text;
        bool operator==(const Message&) const = default;
    };

    void queueAnswer(Answer answer) { answers_.push_back(answer); }

    void information(const QString& text) override
    {
        messages_.push_back({Kind::Information, text});
    }

    Answer question(const QString& text) override
    {
        messages_.push_back({Kind::Question, text});
        if (answers_.empty())
            return Answer::No;
        const Answer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    const std::vector<Message>& messages() const { return messages_; }
    std::size_t pendingAnswers() const { return answers_.size(); }

private:
    std::vector<Message> messages_;
    std::deque<Answer> answers_;
};

} // namespace dexil::test
