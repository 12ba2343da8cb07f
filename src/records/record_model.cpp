#include "record_model.h"

#include "dates.h"
#include "platform/message_service.h"
#include "term_list.h"

namespace dexil {

void replChar(const QString& find, const QString& repl, QString& text)
{
    if (find.size() != 1 || repl.isEmpty())
        return;
    const QChar target = find.front();
    const qsizetype first = text.indexOf(target);
    if (first < 0)
        return;
    const QChar replacement = repl.front();
    QChar* characters = text.data(); // detaches once, not at every character
    const qsizetype length = text.size();
    for (qsizetype i = first; i < length; ++i) {
        if (characters[i] == target)
            characters[i] = replacement;
    }
}

void convShortDesc(QString& shortDesc)
{
    replChar(QStringLiteral("'"), QStringLiteral("_"), shortDesc);
    shortDesc.remove(QLatin1Char('"'));
    shortDesc.remove(QLatin1Char('`'));
}

QDateTime dateValue(const QVariant& value)
{
    if (value.isNull() || !value.isValid()) {
        throw DexilError(ErrorNumber::InvalidNull, QStringLiteral("Invalid use of Null."),
                         QStringLiteral("Dexil.Dates"));
    }
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    // A text is data, not typing. The C locale's own form names the month
    // ("22 Dec 2026"), so the record form and ISO are read as written, where
    // the user's locale could read "3/5/1997" day first.
    return parseDate(value.toString(), QLocale::c());
}

QString fmtDate(const QVariant& value)
{
    return fmtDate(dateValue(value));
}

bool isReportedError(int number)
{
    return number != 0 && number != ErrorNumber::Duplicate && number != ErrorNumber::InvalidNull;
}

QString errorReport(const DexilError& error, const QString& key)
{
    return QStringLiteral("Error: %1 %2\nKey: %3\n%4")
        .arg(QString::number(error.number()), error.text(), key, error.source());
}

void showError(MessageService& messages, const DexilError& error, const QString& key)
{
    if (isReportedError(error.number()))
        messages.information(errorReport(error, key));
}

QString currentKey(const RecordSet& set) noexcept
{
    try {
        if (set.isOpen() && (set.editMode() != RecordSet::EditMode::None || set.hasCurrentRecord()))
            return set.text(u"ShortDesc");
    } catch (...) {
        // A key that cannot be read is reported as "", like a missing one.
    }
    return QString();
}

void closeDb(RecordSet& noteSet, Table& noteTable, Database& currentDB)
{
    if (noteSet.isOpen())
        noteSet.close();
    if (noteTable.isOpen())
        noteTable.close();
    if (currentDB.isOpen())
        currentDB.close();
}

QStringList sortedTermsForList(RecordSet& set, MessageService& messages)
{
    TermList list = sortedTerms(set);
    if (list.failure && list.failure->number() == ErrorNumber::RecordDeleted) {
        // Another program deleted a record since the set opened: the list is
        // of the records as they are stored now, in the set's order.
        RecordSet snapshot = set.openSnapshot();
        list = sortedTerms(snapshot);
    }
    if (list.failure)
        showError(messages, *list.failure, QString());
    return std::move(list.terms);
}

} // namespace dexil
