#include "web_import.h"

#include "platform/dexil_error.h"
#include "platform/file_kind.h"
#include "platform/text_cut.h"
#include "records/fields.h"
#include "records/publish_marks.h"
#include "records/record_store.h"

#include <QFileInfo>
#include <QSet>

namespace dexil {

namespace {

// A page is read whole; one larger than this is no page to import.
constexpr qint64 MaxPageBytes = qint64(1) << 30;

DexilError pageError(int number, const QString& text)
{
    return DexilError(number, text, QStringLiteral("Dexil.WebImport"));
}

// An entry named in a message: its term, or for an empty one the start of
// its definition.
QString definitionStart(const QString& definition)
{
    return cutToCharacters(definition, 40);
}

// Returns nothing on success. On an error `page` may hold only part of the file, and readEntries
// returns before using it.
std::optional<DexilError> readPage(const QString& path, QByteArray& page)
{
    const QString name = QFileInfo(path).fileName();
    InputFile file;
    if (!file.open(path)) {
        return pageError(
            ErrorNumber::DiskError,
            QStringLiteral("The file \"%1\" cannot be opened: %2.").arg(name, file.errorString()));
    }
    if (file.size() > MaxPageBytes) {
        // The shift turns bytes into MB: 1 << 30 moved down by 20 bits shows as 1024.
        return pageError(ErrorNumber::DiskError,
                         QStringLiteral("The file \"%1\" is larger than %2 MB, too large for a "
                                        "web page.")
                             .arg(name)
                             .arg(MaxPageBytes >> 20));
    }
    page.resize(file.size());
    qint64 done = 0;
    for (;;) {
        // This also holds once a file of unchanged size is fully read, and at once for an empty
        // one. The read needs room in the buffer, so that a result of 0 means the end of the file.
        // With 100000 bytes read, the buffer grows to 165536, the next read gives 0, and the
        // resize after the loop cuts it back to 100000.
        if (done == page.size())
            page.resize(done + 65536); // the file grew since it was opened
        const qint64 got = file.read(page.data() + done, page.size() - done);
        if (got < 0) {
            return pageError(ErrorNumber::DiskError,
                             QStringLiteral("The file \"%1\" cannot be read: %2.")
                                 .arg(name, file.errorString()));
        }
        if (got == 0)
            break;
        done += got;
        // The size was checked only once, before reading, so a file that keeps growing has to be
        // stopped here.
        if (done > MaxPageBytes)
            return pageError(ErrorNumber::DiskError,
                             QStringLiteral("The file \"%1\" is larger than %2 MB, too large "
                                            "for a web page.")
                                 .arg(name)
                                 .arg(MaxPageBytes >> 20));
    }
    // Drops the unread tail, which would otherwise be parsed as part of the page.
    page.resize(done);
    return std::nullopt;
}

// The page's entries, or the reason there are none to import.
std::optional<DexilError> readEntries(const QString& path, PageDefinitions& definitions)
{
    QByteArray page;
    if (std::optional<DexilError> error = readPage(path, page))
        return error;
    definitions = readDefinitionLists(std::move(page));
    // The test is on lists, not entries: a page whose only list is empty passes, and gives a
    // result with no records.
    if (definitions.lists == 0) {
        return pageError(ErrorNumber::InvalidFormat,
                         QStringLiteral("The page \"%1\" has no definition list (<dl>); nothing "
                                        "was imported.")
                             .arg(QFileInfo(path).fileName()));
    }
    return std::nullopt;
}

// Terms are compared as exact strings, so "Api" and "API" count as two.
QSet<QString> termsIn(const RecordSet& noteSet)
{
    QSet<QString> terms;
    // A fresh set stands on its first record, or at its end when empty.
    RecordSet all = noteSet.openRecordSet();
    for (; !all.atEnd(); all.moveNext())
        terms.insert(all.value(Field::ShortDesc).toString());
    return terms;
}

// Entries that are never stored: an empty term; and, for a dry run, what
// the store would refuse before writing.
std::optional<QString> refusedBeforeStoring(const PageEntry& entry, bool dryRun)
{
    if (entry.term.isEmpty()) {
        return QStringLiteral("the term is empty (the definition \"%1\")")
            .arg(definitionStart(entry.definition));
    }
    // An import leaves the length to the sink, whose refusal is recorded as skipped; a dry run has
    // no sink and must check here. The term is measured in its escaped form, so "a<b" counts as
    // "a&lt;b".
    if (dryRun && characterCount(entry.term) > ShortDescMaxLength) {
        return QStringLiteral("The short term \"%1...\" is longer than %2 characters.")
            .arg(cutToCharacters(entry.term, 20))
            .arg(ShortDescMaxLength);
    }
    return std::nullopt;
}

// Call once for each entry accepted, since it also remembers the term for later entries. A term
// new to the glossary that stands three times on the page is reported twice.
void noteIfPresent(QSet<QString>& terms, const QString& term, WebImportResult& result)
{
    if (terms.contains(term))
        result.alreadyPresent.push_back(term);
    else
        terms.insert(term);
}

} // namespace

QString WebImportResult::summary() const
{
    if (dryRun)
        return QStringLiteral("Would import %1 records.").arg(import.stored);
    if (import.stored > 0)
        return import.summary() + u'\n' + markedToPublishNote();
    return import.summary();
}

QStringList WebImportResult::problems() const
{
    QStringList lines = import.problems();
    if (!alreadyPresent.empty()) {
        // The count is of records, not of different terms: a term met again twice adds two to it
        // and is listed on two lines.
        lines << QStringLiteral("Already in the glossary, %1 more records %2 stored with these "
                                "terms:")
                     .arg(alreadyPresent.size())
                     .arg(dryRun ? QStringLiteral("would be") : QStringLiteral("were"));
        for (const QString& term : alreadyPresent)
            lines << QStringLiteral("\"%1\"").arg(term);
    }
    if (encodingNote)
        lines << *encodingNote;
    return lines;
}

QString WebImportResult::message() const
{
    // A file error means that no entry was reached, so a summary with counts would say nothing.
    if (import.fileError)
        return import.fileError->text();
    return (QStringList{summary()} + problems()).join(u'\n');
}

namespace {

// Reads the page's entries into `definitions`; false, with the failure in
// `result`, when the file cannot be read as a page.
bool readInto(const QString& path, PageDefinitions& definitions, WebImportResult& result)
{
    if (std::optional<DexilError> error = readEntries(path, definitions)) {
        result.import.fileError = error;
        return false;
    }
    result.encodingNote = definitions.encodingNote;
    return true;
}

} // namespace

WebImportResult importWebPage(const QString& path, Database& database, RecordSet& noteSet,
                              const Clock& clock, int defExpDays,
                              const GlossarySink::CommitObserver& onCommit)
{
    WebImportResult result;
    PageDefinitions definitions;
    if (!readInto(path, definitions, result))
        return result;
    try {
        QSet<QString> terms = termsIn(noteSet);
        GlossarySink sink(database, noteSet, clock, defExpDays);
        sink.setCommitObserver(onCommit);
        // A page written elsewhere has no word on publishing: its terms are
        // to be published, not left as never reviewed.
        sink.markToPublish();
        try {
            for (PageEntry& entry : definitions.entries) {
                if (std::optional<QString> refused = refusedBeforeStoring(entry, false)) {
                    result.import.skipped.push_back({entry.term, *refused});
                    continue;
                }
                if (std::optional<QString> refused = sink.store(entry.term, entry.definition)) {
                    result.import.skipped.push_back({entry.term, *refused});
                    continue;
                }
                noteIfPresent(terms, entry.term, result);
                // Each definition is in the store now; the page's copy is not needed.
                entry = {};
            }
            sink.finish();
        } catch (const DexilError& error) {
            result.import.storeFailure = error;
        }
        // Only committed records are stored; the batches undone are counted out.
        result.import.stored = sink.committed();
        result.import.undone = sink.undone();
    } catch (const DexilError& error) {
        result.import.storeFailure = error;
    }
    return result;
}

WebImportResult previewWebPage(const QString& path, RecordSet& noteSet)
{
    WebImportResult result;
    result.dryRun = true;
    PageDefinitions definitions;
    if (!readInto(path, definitions, result))
        return result;
    try {
        QSet<QString> terms = termsIn(noteSet);
        for (PageEntry& entry : definitions.entries) {
            if (std::optional<QString> refused = refusedBeforeStoring(entry, true)) {
                result.import.skipped.push_back({entry.term, *refused});
                continue;
            }
            // Must come before the move below, which takes the term out of the entry.
            noteIfPresent(terms, entry.term, result);
            result.wouldStore.push_back(std::move(entry));
        }
        // Five entries, one with an empty term and one too long, give 3 here and 2 skipped.
        result.import.stored = qint64(result.wouldStore.size());
    } catch (const DexilError& error) {
        result.import.storeFailure = error;
    }
    return result;
}

} // namespace dexil
