#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace dexil {

// A date that the window itself wrote into one of its date boxes: the text
// it wrote and the date it meant, or the empty text of a record that has no
// date. Read back, that text might stand for another date (a time of day
// the box does not show), and an empty box typed by the user is no date at
// all, so while the box still holds the text unchanged the box means
// exactly what the window wrote.
class WrittenDate {
public:
    void remember(const QString& text, const QDateTime& date)
    {
        text_ = text;
        date_ = date;
        empty_ = false;
    }
    // The box shows a stored empty date as an empty text.
    void rememberEmpty()
    {
        text_.clear();
        date_ = QDateTime();
        empty_ = true;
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
    // Whether the box still shows, untouched, a stored empty date.
    bool keepsEmpty(const QString& shown) const { return empty_ && shown.isEmpty(); }

private:
    QString text_;
    QDateTime date_;
    bool empty_ = false;
};

} // namespace dexil
