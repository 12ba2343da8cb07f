#include "record_transfer.h"

#include "dates.h"
#include "record_model.h"

#include <functional>

namespace dexil {

void showRecord(const RecordSet& noteSet, RecordView& view, MessageService& messages)
{
    try {
        if (!noteSet.isOpen() ||
            (noteSet.editMode() == RecordSet::EditMode::None && !noteSet.hasCurrentRecord()))
            return;
    } catch (const DexilError&) {
        return;
    }
    const QString key = currentKey(noteSet);
    const auto step = [&](const std::function<void()>& assign) {
        try {
            assign();
        } catch (const DexilError& error) {
            showError(messages, error, key);
        }
    };
    const auto text = [&](RecordBox box, Field field) {
        step([&] { view.setBoxText(box, noteSet.text(fieldName(field))); });
    };
    const auto flag = [&](RecordCheck check, Field field) {
        step([&] {
            view.setCheckValue(check, noteSet.value(field).toBool() ? Checked : Unchecked);
        });
    };
    const auto date = [&](RecordBox box, Field field) {
        step([&] {
            try {
                const QVariant value = noteSet.value(field);
                // A record without this date: an empty box that, left so,
                // stores no date again.
                if (value.isNull()) {
                    view.writeEmptyDate(box);
                    return;
                }
                // The box shows the date in its one format and stands for the
                // stored date itself, its time of day included, until it is
                // edited.
                const QDateTime stored = dateValue(value);
                view.writeDate(box, boxDateText(stored.date()), stored);
            } catch (const DexilError&) {
                // A date that cannot be read shows an empty box, never a
                // date from another field, and is read as typed.
                view.clearDate(box);
                throw;
            }
        });
    };

    text(RecordBox::SDesc, Field::ShortDesc);
    text(RecordBox::Log, Field::Log);
    text(RecordBox::Note, Field::Note830);
    text(RecordBox::Cat, Field::Category);
    text(RecordBox::SubCat, Field::Subcategory);
    flag(RecordCheck::PubFlag, Field::PubFlag);
    flag(RecordCheck::New, Field::NewFlag);
    date(RecordBox::EntryDate, Field::EntryDate);
    date(RecordBox::ExpDate, Field::ExpireDate);
}

void storeRecord(RecordSet& noteSet, const RecordView& view, const QDate& today)
{
    noteSet.setValue(Field::Note830, view.boxText(RecordBox::Note));
    noteSet.setValue(Field::ShortDesc, view.boxText(RecordBox::SDesc));
    noteSet.setValue(Field::Log, view.boxText(RecordBox::Log));
    noteSet.setValue(Field::Category, view.boxText(RecordBox::Cat));
    noteSet.setValue(Field::Subcategory, view.boxText(RecordBox::SubCat));
    noteSet.setValue(Field::PubFlag, view.checkValue(RecordCheck::PubFlag) != Unchecked);
    noteSet.setValue(Field::NewFlag, view.checkValue(RecordCheck::New) != Unchecked);
    // A stored empty date left as shown stays empty.
    const auto date = [&](RecordBox box, Field field) {
        const std::optional<QDateTime> held = view.boxDate(box, today);
        noteSet.setValue(field, held ? QVariant(*held) : QVariant());
    };
    date(RecordBox::EntryDate, Field::EntryDate);
    date(RecordBox::ExpDate, Field::ExpireDate);
}

void clearFields(RecordView& view)
{
    for (RecordBox box :
         {RecordBox::SDesc, RecordBox::Log, RecordBox::Note, RecordBox::Cat, RecordBox::SubCat})
        view.setBoxText(box, QString());
    // Empty date boxes for a record to be typed: read as typed, not as a
    // stored empty date.
    view.clearDate(RecordBox::EntryDate);
    view.clearDate(RecordBox::ExpDate);
    view.setCheckValue(RecordCheck::PubFlag, Unchecked);
    view.setCheckValue(RecordCheck::New, Checked);
}

} // namespace dexil
