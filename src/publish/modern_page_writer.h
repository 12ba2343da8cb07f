#pragma once

#include "entry_ids.h"
#include "page_writer.h"
#include "publish_report.h"

#include <QCollator>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace dexil {

class PageEntries;

// Appends `text` with &, <, >, " and ' written as character references, so
// it reads as text in an element or an attribute value.
void appendEscapedHtml(std::string& out, std::string_view text);

// Appends an anchor name as a link's fragment: every byte but letters,
// digits and "-._~" percent-encoded, so a browser finds the id of that name
// and the link is a valid address.
void appendFragment(std::string& out, std::string_view anchor);

// The letter a term is listed under in the letter index: its first
// character without its accents, in capitals ("éclair" is under "E"); empty
// for an empty term.
QString termInitial(const QString& term);

// The modern page: one HTML5 file with its style sheet and script inline,
// holding the same published records in the same order as the designed
// page (PageWriter) writes, each entry under the designed page's anchor
// unless an entry before it or the page's own markup has that id
// (EntryIds). A definition's line breaks show, dates have the full year. A letter index (and, by
// category, a category index) and a search box that narrows the entries as
// the user types come before the entries; without the script the page reads
// whole. The glossary is read once, as for the designed page: the indexes
// are gathered while the entries wait in a temporary file, so memory stays
// flat.
class ModernPageWriter {
public:
    // `language` is the page's BCP 47 tag (pageLanguage).
    ModernPageWriter(const Database& database, RecordSet& noteSet, PageOptions options,
                     PageContext context, LineSink& sink, QString language);
    ~ModernPageWriter();

    void writePage();

    // What the entries of the page published and left out, by reason.
    const PublishReport& report() const { return report_; }

private:
    struct Heading {
        QString category;
        QString subcategory;
    };
    // Headings in the order of the sort by category, equal as the sort
    // compares them.
    struct HeadingLess {
        const QCollator* collator;
        bool operator()(const Heading& a, const Heading& b) const
        {
            const int category = collator->compare(a.category, b.category);
            return category != 0 ? category < 0
                                 : collator->compare(a.subcategory, b.subcategory) < 0;
        }
    };

    void line(QStringView text) { writeHtmlLine(sink_, text); }
    void line(const std::string& utf8) { writeHtmlLine(sink_, QByteArrayView(utf8)); }
    void writeHead();
    void readRecords();
    // Gives each entry its id, once the page's order and own ids are known.
    void assignIds();
    bool isPageId(std::string_view name) const;
    void addToIndexes(const StoredRecord& record);
    void writeIndexes();
    void writeEntries();
    void writeFooter();
    void appendEntry(const StoredRecord& record, std::string& lines);
    const QString& initialOf(std::string_view term);
    // The lines that start a group of entries (closing the one before), or
    // end one, appended to `lines`.
    void openGroup(const QString& heading, const QString& id, std::string& lines);
    void closeGroup(std::string& lines);
    // Starts the group of the term's letter when it differs from the group open.
    void startLetterGroup(std::string_view term, std::string& lines);

    const Database& database_;
    RecordSet& noteSet_;
    PageOptions options_;
    PageContext context_;
    WallClock now_;
    LineSink& sink_;
    QString language_;
    QCollator collator_;

    // The index: each initial present with the anchor name and the number
    // of its first entry, in the collation's order.
    struct Initial {
        QString initial;
        std::string anchor;
        std::uint32_t entry = 0;
    };
    std::vector<Initial> initials_;
    QSet<QString> seenInitials_;
    // Each heading present with its number, the category index's order.
    std::map<Heading, int, HeadingLess> headings_{HeadingLess{&collator_}};
    // The category and subcategory texts met so far, as one key.
    std::unordered_set<std::string> seenHeadings_;
    // Initials by the term's first character, as they repeat.
    QHash<char32_t, QString> initialCache_;

    QString rememberedCategory_;
    QString rememberedSubcategory_;
    bool groupOpen_ = false;
    bool haveHeading_ = false;
    QString currentInitial_;
    QSet<QString> openedInitials_;
    std::string term_;
    std::string scratch_;
    std::string buffer_;
    std::string entryLines_;
    // appendEntry's own: the entry's term, its anchor name as is and
    // escaped, a line, and the last date line made.
    std::string entryTerm_;
    std::string entryAnchorName_;
    std::string entryAnchor_;
    std::string entryText_;
    std::string entryDefinition_;
    QDate lastDate_;
    std::string lastDateText_;
    PublishReport report_;
    std::unique_ptr<PageEntries> entries_;
    // The entries' ids, numbered as entries_ numbers them.
    EntryIds ids_;
    std::string idAnchor_;
};

} // namespace dexil
