#pragma once

#include "records/record_store.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>

namespace dexil {

// Whether a record is published, and if not, why. A record has one reason:
// the don't-publish flag is tested first (empty or unreadable: never
// reviewed; yes: marked don't publish), then the expiry date (empty or not a
// date: no expiry date; not after the moment of publishing: expired).
enum class PublishVerdict { Published, MarkedDontPublish, Expired, NeverReviewed, NoExpiryDate };

// The reasons a record is left out, in the order the summary lists them.
inline constexpr std::array<PublishVerdict, 4> LeftOutReasons{
    PublishVerdict::MarkedDontPublish, PublishVerdict::Expired, PublishVerdict::NeverReviewed,
    PublishVerdict::NoExpiryDate};

// What `read` gives, as the page reads a field: a value of the wrong kind
// (a text where a date belongs) counts as empty, so one odd record cannot
// stop a page.
template <class Read> auto orEmpty(Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const DexilError& error) {
        if (error.number() == ErrorNumber::TypeMismatch)
            return std::nullopt;
        throw;
    }
}

// The rule of the page writer for the current record of `set`: published
// only when not marked "don't publish" and expiring after `now`.
PublishVerdict classifyRecord(const RecordSet& set, const WallClock& now);
// The same rule for a record read in one pass (RecordSet::walk).
PublishVerdict classifyRecord(const StoredRecord& record, const WallClock& now);

// What one publishing run put on the page and what it left out.
struct PublishReport {
    qint64 published = 0;
    // By reason, in the order of LeftOutReasons.
    std::array<qint64, LeftOutReasons.size()> leftOut{};
    // The short terms left out under each reason, in the glossary's order;
    // filled only when asked for.
    std::array<QStringList, LeftOutReasons.size()> terms;

    // Counts one record under its verdict.
    void add(PublishVerdict verdict);

    qint64 leftOutCount() const;
    qint64 recordCount() const { return published + leftOutCount(); }
    qint64 count(PublishVerdict reason) const;
};

// Classifies every record of the glossary in one pass over its records, by
// the rule the page writer applies at `now`. Throws the store's DexilError.
PublishReport countPublishing(const Database& database, const QDateTime& now,
                              bool withTerms = false);

// The reason as the summary names it: "marked don't publish", "expired",
// "never reviewed (no don't-publish flag)", "no expiry date".
QString reasonText(PublishVerdict reason);

// The summary, one line each:
//   Records published: 3 of 7
//   Left out: 4
//     marked don't publish: 1
//     expired: 1
//     never reviewed (no don't-publish flag): 1
//     no expiry date: 1
// With `withTerms`, each reason's terms follow it, one a line, indented
// four spaces. No line end after the last line.
QString formatPublishReport(const PublishReport& report, bool withTerms = false);

} // namespace dexil
