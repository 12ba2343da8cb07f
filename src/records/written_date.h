#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace dexil {

// A date that the window itself wrote into one of its date boxes: the text
// it wrote and the date it meant. Read back, that text might stand for
// another date (a two-digit year, a month-first record form in a day-first
// locale, a time without its seconds), so while the box still holds it
// unchanged the box means exactly that date.
class WrittenDate {
public:
    void remember(const QString& text, const QDateTime& date)
    {
        text_ = text;
        date_ = date;
    }
    // The user changed the box: from now on its text is read as typed.
    void forget() { *this = WrittenDate(); }
    // The date meant, while `shown` is still the text that was written.
    std::optional<QDateTime> dateFor(const QString& shown) const
    {
        if (!date_.isValid() || shown != text_)
            return std::nullopt;
        return date_;
    }

private:
    QString text_;
    QDateTime date_;
};

} // namespace dexil
