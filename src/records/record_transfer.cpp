/*
 * Carries one record between a record set and the window's boxes, and blanks the boxes for a new
 * one. Showing runs field by field through small lambdas that share one error handler. Storing has
 * no handler, so an exception leaves the fields set before it in the pending record; startNew or
 * startEdit has to come first, and commit is left to the caller.
 */
#include "record_transfer.h"

#include "dates.h"
#include "record_model.h"

#include <functional>

namespace dexil {

void Show_Record(const RecordSet& noteSet, RecordView& view, MessageService& messages)
{
    try {
        // A pending new record or edit can be shown without a current record. A closed set stops
        // at isOpen, before the calls that would throw.
        if (!noteSet.isOpen() ||
            (noteSet.editMode() == RecordSet::EditMode::None && !noteSet.hasCurrentRecord()))
            return;
    } catch (const DexilError&) {
        return;
    }
    const QString key = currentKey(noteSet);
    // Only DexilError is caught here; any other exception leaves the later fields uncopied.
    const auto step = [&](const std::function<void()>& assign) {
        try {
            assign();
        } catch (const DexilError& error) {
            Show_Error(messages, error, key);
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
                // The box shows the record form and stands for the stored
                // date itself, its time of day included, until it is edited.
                const QDateTime stored = dateValue(noteSet.value(field));
                view.writeDate(box, Fmt_Date(stored), stored);
            } catch (const DexilError&) {
                // A date that is empty or cannot be read shows an empty box,
                // never a date from another field.
                view.setBoxText(box, QString());
                // Passed on so that step reports it, with the box already emptied.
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

void Store_Record(RecordSet& noteSet, const RecordView& view, const QDate& today)
{
    noteSet.setValue(Field::Note830, view.boxText(RecordBox::Note));
    noteSet.setValue(Field::ShortDesc, view.boxText(RecordBox::SDesc));
    noteSet.setValue(Field::Log, view.boxText(RecordBox::Log));
    noteSet.setValue(Field::Category, view.boxText(RecordBox::Cat));
    noteSet.setValue(Field::Subcategory, view.boxText(RecordBox::SubCat));
    // A greyed box (2) differs from Unchecked (0), so it is stored as true, like a checked one.
    noteSet.setValue(Field::PubFlag, view.checkValue(RecordCheck::PubFlag) != Unchecked);
    noteSet.setValue(Field::NewFlag, view.checkValue(RecordCheck::New) != Unchecked);
    // boxDate throws on text that is no date; the seven fields above are then already set and the
    // expiry date is not.
    noteSet.setValue(Field::EntryDate, view.boxDate(RecordBox::EntryDate, today));
    noteSet.setValue(Field::ExpireDate, view.boxDate(RecordBox::ExpDate, today));
}

void Clear_Fields(RecordView& view)
{
    for (RecordBox box : {RecordBox::SDesc, RecordBox::Log, RecordBox::Note, RecordBox::Cat,
                          RecordBox::SubCat, RecordBox::EntryDate, RecordBox::ExpDate})
        view.setBoxText(box, QString());
    view.setCheckValue(RecordCheck::PubFlag, Unchecked);
    view.setCheckValue(RecordCheck::New, Checked);
}

} // namespace dexil
