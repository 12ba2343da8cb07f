#pragma once

#include "platform/message_service.h"

#include <QString>
#include <deque>
#include <vector>

namespace dexil::test {

// Records every message shown and answers questions from a queue the test
// fills; with the queue empty a yes/no question is answered No, its default
// button, and a question that may be called off is called off (Cancel), so
// that a question a test did not expect changes nothing.
class FakeMessageService final : public MessageService {
public:
    enum class Kind { Information, Question, QuestionWithCancel };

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

    Answer question(const QString& text) override { return ask(Kind::Question, text, Answer::No); }

    Answer questionWithCancel(const QString& text, Answer defaultAnswer) override
    {
        defaults_.push_back(defaultAnswer);
        return ask(Kind::QuestionWithCancel, text, Answer::Cancel);
    }
    // The default answers of the questions that may be called off, in turn.
    const std::vector<Answer>& defaultAnswers() const { return defaults_; }

    const std::vector<Message>& messages() const { return messages_; }
    std::size_t pendingAnswers() const { return answers_.size(); }

private:
    Answer ask(Kind kind, const QString& text, Answer unanswered)
    {
        messages_.push_back({kind, text});
        if (answers_.empty())
            return unanswered;
        const Answer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    std::vector<Message> messages_;
    std::vector<Answer> defaults_;
    std::deque<Answer> answers_;
};

} // namespace dexil::test
