#pragma once

#include <QString>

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
};

} // namespace dexil
