#pragma once

#include "written_date.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace dexil {

// The record fields of the main window, as the record transfers see them:
// seven text boxes and two check boxes. The window implements it; tests use
// a plain fake.
enum class RecordBox { SDesc, Note, Log, Cat, SubCat, EntryDate, ExpDate };
enum class RecordCheck { PubFlag, New };

// A check box's value: 0 unchecked, 1 checked, 2 greyed.
inline constexpr int Unchecked = 0;
inline constexpr int Checked = 1;
inline constexpr int Greyed = 2;

class RecordView {
public:
    virtual ~RecordView() = default;
    virtual QString boxText(RecordBox box) const = 0;
    virtual void setBoxText(RecordBox box, const QString& text) = 0;
    virtual int checkValue(RecordCheck check) const = 0;
    virtual void setCheckValue(RecordCheck check, int value) = 0;

    // Puts `text`, the window's own writing of `date`, into a date box.
    // While the box holds that text unchanged, boxDate gives exactly `date`.
    void writeDate(RecordBox box, const QString& text, const QDateTime& date);
    // Empties a date box for a record that has no date there: while the box
    // stays empty, boxDate gives no date and no error.
    void writeEmptyDate(RecordBox box);
    // Empties a date box that stands for nothing the window wrote: read as
    // typed, an empty box is the conversion error.
    void clearDate(RecordBox box);
    // The date a date box holds: the one the window wrote there, while its
    // text is unchanged; nothing for a stored empty date left empty;
    // otherwise the text read as typed (parseBoxDate in the user's locale,
    // two-digit years near `today`). Throws the conversion error (13) when
    // the box holds no date.
    std::optional<QDateTime> boxDate(RecordBox box, const QDate& today) const;
    // The user changed the text of a box: a date the window wrote there is
    // forgotten, even if the text comes out the same.
    void boxEdited(RecordBox box);

private:
    WrittenDate* written(RecordBox box);
    const WrittenDate* written(RecordBox box) const;

    WrittenDate entryDate_;
    WrittenDate expDate_;
};

} // namespace dexil
