#include "character_limit.h"

#include "platform/text_cut.h"

#include <QLineEdit>
#include <QValidator>
#include <algorithm>

namespace dexil {

namespace {

// Never refuses a text: one over the limit is cut back to it and accepted,
// so the box takes a paste as far as it fits.
class CharacterLimit final : public QValidator {
public:
    CharacterLimit(int count, QObject* parent) : QValidator(parent), count_(count) {}

    State validate(QString& text, int& cursor) const override
    {
        qsizetype excess = characterCount(text) - count_;
        if (excess <= 0)
            return Acceptable;
        qsizetype end = std::clamp<qsizetype>(cursor, 0, text.size());
        if (end > 0 && end < text.size() && text[end - 1].isHighSurrogate() &&
            text[end].isLowSurrogate())
            ++end;
        // What was just typed or pasted ends at the cursor: its tail goes.
        qsizetype start = end;
        for (; excess > 0 && start > 0; --excess) {
            --start;
            if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate())
                --start;
        }
        text.remove(start, end - start);
        // A text set with the cursor near its start loses its end.
        if (excess > 0)
            text = cutToCharacters(text, count_);
        cursor = int(std::min(start, text.size()));
        return Acceptable;
    }

private:
    int count_;
};

} // namespace

void limitToCharacters(QLineEdit& box, int count)
{
    box.setMaxLength(32767); // QLineEdit's own default: no unit count cuts first
    box.setValidator(new CharacterLimit(count, &box));
}

} // namespace dexil
