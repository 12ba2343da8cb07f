#pragma once

#include "record_store.h"
#include "record_view.h"

#include <QDate>

namespace dexil {

class MessageService;

// Copies the current record of the set into the window's fields. Each field
// is one step; a step that fails is reported (showError, keyed by the
// record's short term) and the next one runs. A date shows in the date
// boxes' one format (boxDateText) and, until the box is edited, stands for
// exactly the stored date; an empty date shows an empty box that, left
// empty, stands for no date. With no current record nothing changes and
// nothing is reported.
void showRecord(const RecordSet& noteSet, RecordView& view, MessageService& messages);

// Copies the window's fields into the set's pending or edited record,
// without committing. The first failure ends it and is thrown to the caller.
// A date box stores the date the window wrote there while it holds that
// text (no date for a stored empty date left empty); a typed one is read as
// RecordView::boxDate says, near `today`.
void storeRecord(RecordSet& noteSet, const RecordView& view,
                 const QDate& today = QDate::currentDate());

// Empties the record fields for a new record: no text (empty date boxes
// read as typed), "don't publish" unchecked, "new" checked.
void clearFields(RecordView& view);

} // namespace dexil
