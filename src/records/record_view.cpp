/*
 * Keeps beside each date box a memory of what was last written there, so boxDate can return the
 * stored date exactly rather than reparse its shown text. Clearing or editing a box drops that
 * memory, and the text is then parsed as typed.
 */
#include "record_view.h"

#include "dates.h"

#include <QLocale>
#include <utility>

namespace dexil {

WrittenDate* RecordView::written(RecordBox box)
{
    // The cast is sound because this overload runs only on a non-const object.
    return const_cast<WrittenDate*>(std::as_const(*this).written(box));
}

const WrittenDate* RecordView::written(RecordBox box) const
{
    switch (box) {
    case RecordBox::EntryDate:
        return &entryDate_;
    case RecordBox::ExpDate:
        return &expDate_;
    default:
        return nullptr;
    }
}

void RecordView::writeDate(RecordBox box, const QString& text, const QDateTime& date)
{
    // Text first, memory second: if setBoxText triggers boxEdited, the new date is still
    // remembered.
    setBoxText(box, text);
    if (WrittenDate* memory = written(box))
        memory->remember(text, date);
}

void RecordView::writeEmptyDate(RecordBox box)
{
    setBoxText(box, QString());
    if (WrittenDate* memory = written(box))
        memory->rememberEmpty();
}

void RecordView::clearDate(RecordBox box)
{
    setBoxText(box, QString());
    boxEdited(box);
}

std::optional<QDateTime> RecordView::boxDate(RecordBox box, const QDate& today) const
{
    const QString text = boxText(box);
    if (const WrittenDate* memory = written(box)) {
        // Must precede parsing, where an empty box is an error.
        if (memory->keepsEmpty(text))
            return std::nullopt;
        if (const std::optional<QDateTime> date = memory->dateFor(text))
            return recordableDate(*date, text);
    }
    return parseBoxDate(text, QLocale(), today);
}

void RecordView::boxEdited(RecordBox box)
{
    if (WrittenDate* memory = written(box))
        memory->forget();
}

} // namespace dexil
