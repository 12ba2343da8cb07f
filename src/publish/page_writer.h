#pragma once

#include "platform/spill_file.h"
#include "publish_report.h"
#include "records/record_store.h"

#include <QCollator>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <memory>
#include <string>
#include <vector>

namespace dexil {

class PageEntries;

// Where the lines of a page go. A sink that cannot write throws a
// DexilError, which stops the run before the next line.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void writeLine(QStringView line) = 0;
    // A line already in UTF-8 (the entries, read from the store as UTF-8).
    virtual void writeUtf8Line(QByteArrayView line) { writeLine(QString::fromUtf8(line)); }
    // Lines already in UTF-8, each ended by CR LF (the entries, set aside
    // while the contents were written); a CR LF within a line counts as an end.
    virtual void writeUtf8Lines(QByteArrayView lines);
    // Where the entries wait while the contents are written: a temporary
    // file whose failure reads as the sink's own.
    virtual std::unique_ptr<SpillFile> spill() const;
};

// Writes one line of the page: its text and CR LF. Every line of the page
// passes through here, an entry's lines on their way to being set aside.
void writeHtmlLine(LineSink& sink, QStringView line);
void writeHtmlLine(LineSink& sink, QByteArrayView utf8Line);
void writeHtmlLine(std::string& lines, QByteArrayView utf8Line);

// What the user chose for this one page.
struct PageOptions {
    // The most characters a title has (the publish dialog's title box holds no more).
    static constexpr int TitleLength = 50;

    QString title;
    QString backgroundColour;
    QString textColour;
    bool byCategory = false;
};

// What the page takes from the program's shared state.
struct PageContext {
    int boldTerms = 1;   // only 1 writes the terms in bold
    QString appTitle;    // "Dexil v1.1", in the footer
    QString todayDate;   // the "Last update" date, as text
    qint64 recCount = 0; // the count the main window shows
    QDateTime now;       // records expiring before this are not published
};

// Whether the current record is published: not marked "don't publish" and
// expiring after `now`. An empty (or unreadable) flag or expiry date is not
// published. The rule is classifyRecord's (publish_report.h), which also says why not.
bool isPublished(const RecordSet& set, const QDateTime& now);

// The four writers of a page over the glossary. By term the page reads
// every record of the glossary sorted by term (walkByTerm) and lists its
// contents and its entries in that order, leaving the main window's set as
// it is. By category it reads the main window's set: the table of contents
// follows that set, the entries the sort by category, and the run leaves a
// set sorted by short term behind, as the main window's set. The records
// are read once, the entries set aside while the contents are written. The
// table of contents lists the published records only.
class PageWriter {
public:
    PageWriter(const Database& database, RecordSet& noteSet, PageOptions options,
               PageContext context, LineSink& sink);
    ~PageWriter();

    // All four writers, in order.
    void writePage();

    // What the entries of the page published and left out, by reason; whole
    // once the page is written.
    const PublishReport& report() const { return report_; }

private:
    void writeHeader();
    void writeToc();
    void writeDetail();
    void writeFooter();

    void line(QStringView text) { writeHtmlLine(sink_, text); }
    void line(QByteArrayView utf8) { writeHtmlLine(sink_, utf8); }
    void line(const std::string& utf8) { writeHtmlLine(sink_, QByteArrayView(utf8)); }
    void appendEntry(const StoredRecord& record, std::string& lines);
    void writeHeading(const QByteArray& category, const QByteArray& subcategory);

    const Database& database_;
    RecordSet& noteSet_;
    PageOptions options_;
    PageContext context_;
    WallClock now_; // context_.now, as the expiry dates are compared with it
    LineSink& sink_;
    QCollator headingCollator_;
    // appendEntry's own: the date of the entry made last, and its line.
    QDate lastDate_;
    QByteArray lastDateText_;
    // The category heading written last.
    QString rememberedCategory_;
    QString rememberedSubcategory_;
    std::string text_; // a line waiting for the next
    PublishReport report_;
    // The entries, set aside while the contents are written.
    std::unique_ptr<PageEntries> entries_;
};

} // namespace dexil
