#include "page_writer.h"

#include "colour_names.h"
#include "publish_report.h"
#include "records/dates.h"
#include "records/glossary_order.h"
#include "records/record_model.h"

#include <algorithm>

namespace dexil {

namespace {

// A date, an unreadable one (a text where a date belongs, say) counting as
// empty, so one odd record cannot stop a page.
template <class Record> std::optional<WallClock> readableDate(const Record& set, Field field)
{
    try {
        return set.date(field);
    } catch (const DexilError& error) {
        if (error.number() == ErrorNumber::TypeMismatch)
            return std::nullopt;
        throw;
    }
}

// The fields each part of the page reads.
const std::vector<Field> ContentsFields = {Field::ShortDesc, Field::PubFlag, Field::ExpireDate};
const std::vector<Field> EntryFields = {Field::ShortDesc,   Field::Note830,   Field::Category,
                                        Field::Subcategory, Field::PubFlag,   Field::NewFlag,
                                        Field::EntryDate,   Field::ExpireDate};

// The term as its anchor name, in place from `from` to the end: the five replaced
// characters are ASCII, so UTF-8 is changed byte for byte as the text is.
void convertAnchor(std::string& line, size_t from)
{
    char* const data = line.data();
    for (size_t i = from; i < line.size(); ++i) {
        const char c = data[i];
        if (c <= '.' && (c == '.' || c == ',' || c == ' ' || c == '"' || c == '\''))
            data[i] = '_';
    }
}

void replaceByte(std::string& text, size_t from, char before, char after)
{
    char* const data = text.data();
    for (size_t i = from; i < text.size(); ++i) {
        if (data[i] == before)
            data[i] = after;
    }
}

// A flag, an unreadable one counting as empty.
std::optional<bool> readableFlag(const StoredRecord& record, Field field)
{
    try {
        return record.flag(field);
    } catch (const DexilError& error) {
        if (error.number() == ErrorNumber::TypeMismatch)
            return std::nullopt;
        throw;
    }
}

} // namespace

void Write_HTMLLine(LineSink& sink, QStringView line)
{
    sink.writeLine(line);
}

void Write_HTMLLine(LineSink& sink, QByteArrayView utf8Line)
{
    sink.writeUtf8Line(utf8Line);
}

void Conv_TOC(QString& t)
{
    // The five replacements in one pass over the term.
    const auto replaced = [](QChar c) {
        return c == u'.' || c == u',' || c == u' ' || c == u'"' || c == u'\'';
    };
    if (std::none_of(t.cbegin(), t.cend(), replaced))
        return;
    for (QChar& c : t) {
        if (replaced(c))
            c = u'_';
    }
}

bool isPublished(const RecordSet& set, const QDateTime& now)
{
    return classifyRecord(set, WallClock::of(now)) == PublishVerdict::Published;
}

// Headings compare as the sort does, so "Fruit" and "fruit" share one.
PageWriter::PageWriter(const Database& database, RecordSet& noteSet, PageOptions options,
                       PageContext context, LineSink& sink)
    : database_(database), noteSet_(noteSet), options_(std::move(options)),
      context_(std::move(context)), now_(WallClock::of(context_.now)), sink_(sink),
      headingCollator_(glossaryCollator())
{
}

void PageWriter::writePage()
{
    // The contents and the entries are read in one read transaction, so
    // both list the same records.
    const ReadTransaction snapshot(database_);
    // Each walk reads the pages in turn and none again soon: a small cache
    // serves that, and the page's memory stays flat however large the
    // glossary is.
    const SmallPageCache cache(database_);
    Write_Header();
    Write_TOC();
    Write_Detail();
    Write_Footer();
}

void PageWriter::Write_Header()
{
    const QString background = Get_HTMLColorHex(options_.backgroundColour);
    const QString text = Get_HTMLColorHex(options_.textColour);
    line(u"<html>");
    line(u"<head>");
    line(u"<meta charset=\"utf-8\">");
    line(QStringLiteral("<title> ") + options_.title + QStringLiteral(" </title>"));
    line(u"</head>");
    line(u" ");
    line(QStringLiteral("<body bgcolor='") + background + QStringLiteral("' text='") + text +
         QStringLiteral("'>"));
    line(QStringLiteral("<h3 align=center>") + options_.title + QStringLiteral(" </h3>"));
    line(u" ");
    line(QStringLiteral("<p>Last update: ") + context_.todayDate);
    line(u" ");
}

void PageWriter::Write_TOC()
{
    line(u"<h4>Table of Contents</h4>");
    line(u"<p>");
    if (noteSet_.recordCount() == 0)
        return;
    // An entry learns whether it needs " | " only when the next listed one
    // turns up, so each line waits for the next before it is written.
    std::string& waiting = text_;
    waiting.clear();
    bool isWaiting = false;
    noteSet_.walk(context_.recCount, ContentsFields, [&](const StoredRecord& record) {
        if (classifyRecord(record, now_) != PublishVerdict::Published)
            return;
        if (isWaiting) {
            waiting.append(" | ");
            line(waiting);
        }
        // "<a href='#" anchor "'>" term "</a>", every apostrophe then a
        // double quote.
        std::string& link = waiting;
        link.clear();
        link.append("<a href=\"#");
        const size_t anchorAt = link.size();
        record.appendText(link, Field::ShortDesc);
        convertAnchor(link, anchorAt);
        link.append("\">");
        const size_t termAt = link.size();
        record.appendText(link, Field::ShortDesc);
        replaceByte(link, termAt, '\'', '"');
        link.append("</a>");
        isWaiting = true;
    });
    if (isWaiting)
        line(waiting);
}

void PageWriter::Write_Detail()
{
    line(u"<p>");
    line(u"<hr>");
    line(u"<dl>");
    if (options_.byCategory) {
        noteSet_ = database_.openRecordSet(QStringLiteral("TPNote"),
                                           SortOrder::parse(u"Category, Subcategory, ShortDesc"));
    }
    rememberedCategory_.clear();
    rememberedSubcategory_.clear();
    rememberedCategoryBytes_.clear();
    rememberedSubcategoryBytes_.clear();
    // Every record passes here once, so this walk also tells what the page
    // left out, and why.
    report_ = PublishReport();
    noteSet_.walk(noteSet_.recordCount(), EntryFields, [&](const StoredRecord& record) {
        const PublishVerdict verdict = classifyRecord(record, now_);
        report_.add(verdict);
        if (verdict == PublishVerdict::Published)
            writeEntry(record);
    });
    if (options_.byCategory) {
        // The main window's set from here on; its keys are taken when it
        // is first used, so a run that drops the set (dexil-cli) never
        // sorts it.
        noteSet_ = database_.openRecordSet(QStringLiteral("TPNote"),
                                           SortOrder::parse(u"ShortDesc, Note830"),
                                           Database::Keys::AtFirstUse);
    }
    line(u"</dl>");
}

void PageWriter::Write_Footer()
{
    line(u" ");
    line(u"<hr>");
    line(QStringLiteral("This file created by ") + context_.appTitle);
    line(u"</body>");
    line(u"</html>");
}

void PageWriter::writeHeading(const StoredRecord& record)
{
    // Headings compare as the sort does; the same bytes are the same heading.
    if (record.sameText(Field::Category, rememberedCategoryBytes_) &&
        record.sameText(Field::Subcategory, rememberedSubcategoryBytes_))
        return;
    const QVariant category = record.value(Field::Category);
    const QVariant subcategory = record.value(Field::Subcategory);
    const QString categoryText = category.isNull() ? QString() : category.toString();
    const QString subcategoryText = subcategory.isNull() ? QString() : subcategory.toString();
    if (headingCollator_.compare(categoryText, rememberedCategory_) == 0 &&
        headingCollator_.compare(subcategoryText, rememberedSubcategory_) == 0)
        return;
    line(u" ");
    line(QStringLiteral("<h3>Category: ") + categoryText + u' ' + subcategoryText +
         QStringLiteral("</h3>"));
    line(u" ");
    rememberedCategory_ = categoryText;
    rememberedSubcategory_ = subcategoryText;
    rememberedCategoryBytes_ = categoryText.toUtf8();
    rememberedSubcategoryBytes_ = subcategoryText.toUtf8();
}

void PageWriter::writeEntry(const StoredRecord& record)
{
    if (options_.byCategory)
        writeHeading(record);

    const bool bold = context_.boldTerms == 1;
    std::string& termLine = buffer_;
    termLine.clear();
    termLine.append("<dt><a name=\"");
    const size_t anchorAt = termLine.size();
    record.appendText(termLine, Field::ShortDesc);
    convertAnchor(termLine, anchorAt);
    termLine.append("\"></a>");
    if (bold)
        termLine.append("<b>");
    record.appendText(termLine, Field::ShortDesc);
    if (bold)
        termLine.append("</b>");
    if (readableFlag(record, Field::NewFlag).value_or(false))
        termLine.append("<img src='new.gif'>");
    line(termLine);
    line(QByteArrayView(" "));

    std::string& definition = buffer_;
    definition.clear();
    definition.append("<dd>");
    record.appendText(definition, Field::Note830);
    replaceByte(definition, 4, '"', '\'');
    line(definition);
    line(QByteArrayView(" "));

    const std::optional<WallClock> entered = readableDate(record, Field::EntryDate);
    if (entered && entered->date != lastDate_) {
        // Many entries share a date; the locale's formatting is not cheap.
        lastDate_ = entered->date;
        lastDateText_ = QStringLiteral("<br>Date: ").append(shortDate(lastDate_)).toUtf8();
    }
    line(entered ? QByteArrayView(lastDateText_) : QByteArrayView("<br>Date: "));
    line(QByteArrayView(" "));
}

} // namespace dexil
