#pragma once

#include "platform/dexil_error.h"
#include "record_store.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace dexil {

class MessageService;

// Overwrites, in place, every character of text that equals find with the
// first character of repl. The length of text never changes: a find that is
// not exactly one character matches nothing, an empty repl changes nothing.
void replChar(const QString& find, const QString& repl, QString& text);

// Cleans a short term before it is saved: apostrophes become "_" (so the
// term can stand in a link), double quotes and grave accents are removed.
// `say "hi"` becomes `say hi`.
void convShortDesc(QString& shortDesc);

// The date a date field's value holds; an empty value is an InvalidNull (94)
// error, a value that is not a date a TypeMismatch (13). A text is read as
// this program writes dates (the record form or ISO), whatever the locale.
QDateTime dateValue(const QVariant& value);
// The record form of a date field's value, with the errors of dateValue.
QString fmtDate(const QVariant& value);

// Whether an error is shown to the user at all: duplicates (3022) and empty
// values (94) are not, and number 0 means no error.
bool isReportedError(int number);
// "Error: <number> <text>", LF, "Key: <key>", LF, "<source>".
QString errorReport(const DexilError& error, const QString& key);
// Shows the report in a message box unless the error is one that stays silent.
void showError(MessageService& messages, const DexilError& error, const QString& key);

// The sorted terms of the shared set for a window's list (see sortedTerms),
// of the records as stored now when another program deleted one since the
// set opened; a failure of the store is shown through `messages`, and the
// list is then empty.
QStringList sortedTermsForList(RecordSet& set, MessageService& messages);

// The current record's short term as the key of an error report; "" when
// there is no current record or it cannot be read.
QString currentKey(const RecordSet& set) noexcept;

// Closes the record set, then the table, then the database, each only if open.
void closeDb(RecordSet& noteSet, Table& noteTable, Database& currentDB);

} // namespace dexil
