#include "page_writer.h"

#include "colour_names.h"
#include "page_entries.h"
#include "publish_report.h"
#include "records/dates.h"
#include "records/glossary_order.h"
#include "records/record_model.h"

#include <QDir>
#include <algorithm>

namespace dexil {

namespace {

const QString Source = QStringLiteral("Dexil.Publish");

void replaceByte(std::string& text, size_t from, char before, char after)
{
    char* const data = text.data();
    for (size_t i = from; i < text.size(); ++i) {
        if (data[i] == before)
            data[i] = after;
    }
}

} // namespace

void writeHtmlLine(LineSink& sink, QStringView line)
{
    sink.writeLine(line);
}

void writeHtmlLine(LineSink& sink, QByteArrayView utf8Line)
{
    sink.writeUtf8Line(utf8Line);
}

void writeHtmlLine(std::string& lines, QByteArrayView utf8Line)
{
    lines.append(utf8Line.data(), size_t(utf8Line.size()));
    lines.append("\r\n");
}

void LineSink::writeUtf8Lines(QByteArrayView lines)
{
    while (!lines.isEmpty()) {
        const qsizetype end = lines.indexOf(QByteArrayView("\r\n"));
        if (end < 0) {
            writeUtf8Line(lines);
            return;
        }
        writeUtf8Line(lines.first(end));
        lines = lines.sliced(end + 2);
    }
}

std::unique_ptr<SpillFile> LineSink::spill() const
{
    return std::make_unique<SpillFile>(QDir::tempPath(),
                                       QStringLiteral("Writing the page failed: "), Source);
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

PageWriter::~PageWriter() = default;

void PageWriter::writePage()
{
    // The records are read once (walkForPage), so the contents and the
    // entries list the same records.
    writeHeader();
    writeToc();
    writeDetail();
    writeFooter();
}

void PageWriter::writeHeader()
{
    const QString background = htmlColorHex(options_.backgroundColour);
    const QString text = htmlColorHex(options_.textColour);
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

void PageWriter::writeToc()
{
    line(u"<h4>Table of Contents</h4>");
    line(u"<p>");
    // The one walk over the records: it writes the contents, sets the
    // entries aside for writeDetail and tells what the page left out, and
    // why. By term the contents wait beside the entries until the walk is
    // sure of its order.
    std::unique_ptr<SetAsideEntries> contents;
    // An entry learns whether it needs " | " only when the next listed one
    // turns up, so each line waits for the next before it is written.
    std::string& waiting = text_;
    bool isWaiting = false;
    const auto writeLink = [&] {
        if (contents)
            contents->add(QByteArrayView(waiting.append("\r\n")));
        else
            line(waiting);
    };
    const auto start = [&](qint64 records) {
        // By category the entries are made on the sorter's thread;
        // appendEntry uses state of its own alone.
        entries_ = std::make_unique<PageEntries>(
            database_, sink_, options_.byCategory, records,
            [this](const StoredRecord& record, std::string& lines) { appendEntry(record, lines); });
        contents =
            options_.byCategory ? nullptr : std::make_unique<SetAsideEntries>(sink_.spill(), false);
        waiting.clear();
        isWaiting = false;
    };
    const PageVisit visit = [&](const StoredRecord& record, bool listed) {
        entries_->add(record);
        if (!listed)
            return;
        if (isWaiting) {
            waiting.append(" | ");
            writeLink();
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
    };
    walkPageRecords(database_, noteSet_, options_.byCategory, context_.recCount, now_, report_,
                    start, visit);
    if (isWaiting)
        writeLink();
    if (contents)
        contents->writeAll([this](QByteArrayView lines) { sink_.writeUtf8Lines(lines); });
}

void PageWriter::writeDetail()
{
    line(u"<p>");
    line(u"<hr>");
    line(u"<dl>");
    rememberedCategory_.clear();
    rememberedSubcategory_.clear();
    if (!options_.byCategory) {
        // The entries in term order, as they were read and set aside.
        entries_->writeInWalkOrder(sink_);
    } else {
        entries_->visitByCategory([&](const auto* heading, QByteArrayView lines) {
            if (heading)
                writeHeading(heading->first, heading->second);
            sink_.writeUtf8Lines(lines);
        });
        // The main window's set from here on; its keys are taken when it
        // is first used, so a run that drops the set (dexil-cli) never
        // sorts it.
        noteSet_ = database_.openRecordSet(QStringLiteral("TPNote"),
                                           SortOrder::parse(u"ShortDesc, Note830"),
                                           Database::Keys::AtFirstUse);
    }
    entries_.reset();
    line(u"</dl>");
}

void PageWriter::writeFooter()
{
    line(u" ");
    line(u"<hr>");
    line(QStringLiteral("This file created by ") + context_.appTitle);
    line(u"</body>");
    line(u"</html>");
}

void PageWriter::writeHeading(const QByteArray& category, const QByteArray& subcategory)
{
    // Headings compare as the sort does, so "Fruit" and "fruit" share one.
    const QString categoryText = QString::fromUtf8(category);
    const QString subcategoryText = QString::fromUtf8(subcategory);
    if (headingCollator_.compare(categoryText, rememberedCategory_) == 0 &&
        headingCollator_.compare(subcategoryText, rememberedSubcategory_) == 0)
        return;
    line(u" ");
    line(QStringLiteral("<h3>Category: ") + categoryText + u' ' + subcategoryText +
         QStringLiteral("</h3>"));
    line(u" ");
    rememberedCategory_ = categoryText;
    rememberedSubcategory_ = subcategoryText;
}

// The lines of one entry, each ended by CR LF. It uses no state but its
// own, as it may run on another thread than the walk.
void PageWriter::appendEntry(const StoredRecord& record, std::string& lines)
{
    const bool bold = context_.boldTerms == 1;
    lines.append("<dt><a name=\"");
    const size_t anchorAt = lines.size();
    record.appendText(lines, Field::ShortDesc);
    convertAnchor(lines, anchorAt);
    lines.append("\"></a>");
    if (bold)
        lines.append("<b>");
    record.appendText(lines, Field::ShortDesc);
    if (bold)
        lines.append("</b>");
    if (readableFlag(record, Field::NewFlag).value_or(false))
        lines.append("<img src='new.gif'>");
    lines.append("\r\n");
    writeHtmlLine(lines, " ");

    lines.append("<dd>");
    const size_t definitionAt = lines.size();
    record.appendText(lines, Field::Note830);
    replaceByte(lines, definitionAt, '"', '\'');
    lines.append("\r\n");
    writeHtmlLine(lines, " ");

    const std::optional<WallClock> entered = readableDate(record, Field::EntryDate);
    if (entered && entered->date != lastDate_) {
        // Many entries share a date; the locale's formatting is not cheap.
        lastDate_ = entered->date;
        lastDateText_ = QStringLiteral("<br>Date: ").append(shortDate(lastDate_)).toUtf8();
    }
    writeHtmlLine(lines, entered ? QByteArrayView(lastDateText_) : QByteArrayView("<br>Date: "));
    writeHtmlLine(lines, " ");
}

} // namespace dexil
