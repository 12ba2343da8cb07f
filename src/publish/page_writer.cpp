#include "page_writer.h"

#include "colour_names.h"
#include "publish_report.h"
#include "records/dates.h"
#include "records/glossary_order.h"
#include "records/record_model.h"

#include <algorithm>

namespace dexil {

namespace {

// A field's value, an unreadable one (a text where a date belongs, say)
// counting as empty, so one odd record cannot stop a page.
QVariant readable(const RecordSet& set, Field field)
{
    try {
        return set.value(field);
    } catch (const DexilError& error) {
        if (error.number() == ErrorNumber::TypeMismatch)
            return QVariant();
        throw;
    }
}

std::optional<WallClock> readableDate(const RecordSet& set, Field field)
{
    try {
        return set.date(field);
    } catch (const DexilError& error) {
        if (error.number() == ErrorNumber::TypeMismatch)
            return std::nullopt;
        throw;
    }
}

QString textOf(const RecordSet& set, Field field)
{
    const QVariant value = set.value(field);
    return value.isNull() ? QString() : value.toString();
}

QString anchorOf(const QString& term)
{
    QString anchor = term;
    Conv_TOC(anchor);
    return anchor;
}

} // namespace

void Write_HTMLLine(LineSink& sink, QStringView line)
{
    sink.writeLine(line);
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
      context_(std::move(context)), sink_(sink), headingCollator_(glossaryCollator())
{
}

void PageWriter::writePage()
{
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
    noteSet_.moveFirst();
    // An entry learns whether it needs " | " only when the next listed one
    // turns up, so each line waits for the next before it is written.
    QString waiting;
    bool isWaiting = false;
    for (qint64 i = 0; i < context_.recCount && !noteSet_.atEnd(); ++i) {
        if (isPublished(noteSet_, context_.now)) {
            const QString term = textOf(noteSet_, Field::ShortDesc);
            QString link = QStringLiteral("<a href='#") + anchorOf(term) + QStringLiteral("'>") +
                           term + QStringLiteral("</a>");
            Repl_Char(QStringLiteral("'"), QStringLiteral("\""), link);
            if (isWaiting)
                line(waiting + QStringLiteral(" | "));
            waiting = std::move(link);
            isWaiting = true;
        }
        noteSet_.moveNext();
    }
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
    const qint64 count = noteSet_.recordCount();
    if (count > 0)
        noteSet_.moveFirst();
    QString rememberedCategory;
    QString rememberedSubcategory;
    for (qint64 i = 0; i < count; ++i) {
        if (isPublished(noteSet_, context_.now))
            writeEntry(rememberedCategory, rememberedSubcategory);
        noteSet_.moveNext();
    }
    if (options_.byCategory) {
        noteSet_ = database_.openRecordSet(QStringLiteral("TPNote"),
                                           SortOrder::parse(u"ShortDesc, Note830"));
        if (noteSet_.recordCount() > 0)
            noteSet_.moveFirst();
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

void PageWriter::writeEntry(QString& rememberedCategory, QString& rememberedSubcategory)
{
    if (options_.byCategory) {
        const QString category = textOf(noteSet_, Field::Category);
        const QString subcategory = textOf(noteSet_, Field::Subcategory);
        if (headingCollator_.compare(category, rememberedCategory) != 0 ||
            headingCollator_.compare(subcategory, rememberedSubcategory) != 0) {
            line(u" ");
            line(QStringLiteral("<h3>Category: ") + category + u' ' + subcategory +
                 QStringLiteral("</h3>"));
            line(u" ");
            rememberedCategory = category;
            rememberedSubcategory = subcategory;
        }
    }

    const QString term = textOf(noteSet_, Field::ShortDesc);
    const bool bold = context_.boldTerms == 1;
    QString termLine =
        QStringLiteral("<dt><a name=\"") + anchorOf(term) + QStringLiteral("\"></a>");
    if (bold)
        termLine += QStringLiteral("<b>");
    termLine += term;
    if (bold)
        termLine += QStringLiteral("</b>");
    if (readable(noteSet_, Field::NewFlag).toBool())
        termLine += QStringLiteral("<img src='new.gif'>");
    line(termLine);
    line(u" ");

    QString definition = textOf(noteSet_, Field::Note830);
    Repl_Char(QStringLiteral("\""), QStringLiteral("'"), definition);
    line(QStringLiteral("<dd>") + definition);
    line(u" ");

    const std::optional<WallClock> entered = readableDate(noteSet_, Field::EntryDate);
    if (entered && entered->date != lastDate_) {
        // Many entries share a date; the locale's formatting is not cheap.
        lastDate_ = entered->date;
        lastDateText_ = shortDate(lastDate_);
    }
    line(entered ? QStringLiteral("<br>Date: ") + lastDateText_ : QStringLiteral("<br>Date: "));
    line(u" ");
}

} // namespace dexil
