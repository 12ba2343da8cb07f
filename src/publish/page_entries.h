#pragma once

#include "platform/set_aside_entries.h"
#include "records/record_sorter.h"
#include "records/record_store.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dexil {

class LineSink;
struct PublishReport;
struct WallClock;

using PageVisit = std::function<void(const StoredRecord& record, bool isListed)>;

// Reads every record of the set once, in its order, for a page, in one
// read transaction and through a small page cache (each page of the file
// is read once, so memory stays flat however large the glossary is):
// tallies each record in `report`, and gives each published one to
// `visit`, saying whether it is among the first `listed` (those the page's
// index lists: as many as the main window counts).
void walkForPage(const Database& database, RecordSet& set, qint64 listed, const WallClock& now,
                 PublishReport& report, const PageVisit& visit);

// Reads the records of a page by term as walkForPage reads a set, in the
// order of openTermOrder's set (`listed` counting in that order). Most
// glossaries hold their records in that order already (a list imported in
// it): the table is read in its own order, each term compared with the one
// before, and needs no sort. At the first term out of order what was read
// is dropped and the records are read again in term order. `start` is
// called before the records are given, each time, with about how many
// there are (to make room ahead), and readies what they go to.
void walkByTerm(const Database& database, qint64 listed, const WallClock& now,
                PublishReport& report, const std::function<void(qint64 records)>& start,
                const PageVisit& visit);

// The records of a page in its order, as the two walks above read them: by
// category the main window's set in its order (which the page then
// replaces), by term every record sorted by term, the window's set left as
// it is. `start` as for walkByTerm.
void walkPageRecords(const Database& database, RecordSet& noteSet, bool byCategory, qint64 listed,
                     const WallClock& now, PublishReport& report,
                     const std::function<void(qint64 records)>& start, const PageVisit& visit);

// The records of a page by term, in a set of the page's own, so that the
// main window's set neither moves nor changes: every record of the
// glossary sorted by term as the store's sorted sets compare them (the
// user's locale, letter case ignored), equal terms in natural order. Opened
// within a read transaction that lasts over the walk, so the walk finds
// every record the set holds.
RecordSet openTermOrder(const Database& database);

// A flag or a date of the record, an unreadable one (a text where a date
// belongs, say) counting as empty, so one odd record cannot stop a page.
std::optional<bool> readableFlag(const StoredRecord& record, Field field);
std::optional<WallClock> readableDate(const StoredRecord& record, Field field);

// The term as its anchor name, in place from `from` to the end: full stops,
// commas, blanks, double quotes and apostrophes become "_", so an anchor
// never holds a character a link cannot carry. The five are ASCII, so UTF-8
// is changed byte for byte.
void convertAnchor(std::string& text, size_t from);

// A record's category and subcategory as one key: their texts as UTF-8 (as
// the record's value gives them), then the first one's length.
void appendHeadingKey(std::string& key, const StoredRecord& record);
// The two texts of such a key.
std::pair<QByteArrayView, QByteArrayView> headingTexts(std::string_view key);

// The entries of a page, set aside while one walk over the records writes
// what comes before them, then given back in the order the page lists
// them: the walk's own (by term the walk comes in term order), or that of
// the sort by category, subcategory and term.
class PageEntries {
public:
    // Makes the lines of a record's entry, each ended by CR LF, appended to
    // `lines`, from its term, definition, new flag and entry date; records
    // come in the walk's order. By category it is called on the sorter's
    // thread, so it must use no state the walk's thread uses meanwhile.
    using Format = std::function<void(const StoredRecord& record, std::string& lines)>;

    // `records`: how many the walk reads at the most, to make room ahead.
    // `oneByOne`: the entries may be asked for one at a time
    // (visitInPageOrder), not only all together.
    PageEntries(const Database& database, LineSink& sink, bool byCategory, qint64 records,
                Format format, bool oneByOne = false);
    ~PageEntries();
    PageEntries(const PageEntries&) = delete;
    PageEntries& operator=(const PageEntries&) = delete;

    // Sets aside the record's entry, as `format` makes it.
    void add(const StoredRecord& record);

    // Hands each entry's lines to the sink, in the walk's order.
    void writeInWalkOrder(LineSink& sink);
    // Gives the entries in the order by category to `visit`, a run of them
    // under one heading at a time, with the texts of their category and
    // subcategory as UTF-8 (as the record's value gives them, empty when
    // empty) when they differ in a byte from the entry before, nullptr when
    // they are the same.
    using Visit =
        std::function<void(const std::pair<QByteArray, QByteArray>* heading, QByteArrayView lines)>;
    void visitByCategory(const Visit& visit);

    // The entries' numbers (from 0, in the walk's order) in the order the
    // page lists them; by category the sort is finished here, once.
    const std::vector<quint32>& pageOrder();
    // Gives the entries in the page's order as visitByCategory does (by
    // term without headings), with the numbers of the entries each view
    // holds; an entry that `apart` picks (when given) comes in a view of
    // its own. Only for entries set aside one by one.
    using VisitNumbered =
        std::function<void(const std::pair<QByteArray, QByteArray>* heading,
                           std::span<const quint32> entries, QByteArrayView lines)>;
    void visitInPageOrder(const VisitNumbered& visit,
                          const std::function<bool(quint32 entry)>& apart);
    // The lines of one entry, valid until the next call; only for entries
    // set aside one by one, once the page's order is known.
    QByteArrayView entry(quint32 number) { return entries_.entry(number); }

private:
    std::uint32_t headingOf(const std::string& key);

    Format format_;
    std::string lines_; // the entry being made

    // By category, entries_ and the headings are filled by the sorter's
    // thread until it has sorted.
    SetAsideEntries entries_;
    std::vector<std::uint32_t> entryHeadings_;
    // The distinct category and subcategory pairs.
    std::vector<std::pair<QByteArray, QByteArray>> headings_;
    std::unordered_map<std::string, std::uint32_t> headingIds_;
    std::string headingKey_;
    bool byCategory_;
    std::vector<quint32> order_; // the page's, once asked for
    bool ordered_ = false;
    std::unique_ptr<RecordSorter> sorter_; // only by category; stopped first
};

} // namespace dexil
