/*
 * Decides whether a record is published or which one reason keeps it out, and counts and words the
 * results. A single template holds the rule for the record set's current record and for stored
 * records met in a walk. Verdicts are tallied in arrays that run parallel to LeftOutReasons, and
 * the text report reads them back in that order.
 */
#include "publish_report.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace dexil {

namespace {

// A null flag must stay apart from false: QVariant's toBool turns null into false, which would
// read as free to publish.
std::optional<bool> dontPublishFlag(const RecordSet& set)
{
    const QVariant value = set.value(Field::PubFlag);
    return value.isNull() ? std::nullopt : std::optional<bool>(value.toBool());
}

std::optional<bool> dontPublishFlag(const StoredRecord& record)
{
    return record.flag(Field::PubFlag);
}

// The first test that fails names the reason, so each record is counted once: one that is both
// marked and expired counts as marked.
template <class Record> PublishVerdict classify(const Record& record, const WallClock& now)
{
    const std::optional<bool> dontPublish = orEmpty([&] { return dontPublishFlag(record); });
    if (!dontPublish)
        return PublishVerdict::NeverReviewed;
    if (*dontPublish)
        return PublishVerdict::MarkedDontPublish;
    const std::optional<WallClock> expires =
        orEmpty([&] { return record.date(Field::ExpireDate); });
    if (!expires)
        return PublishVerdict::NoExpiryDate;
    // The expiry must lie strictly later than now; a record expiring at exactly this moment is
    // out.
    if (!(*expires > now))
        return PublishVerdict::Expired;
    return PublishVerdict::Published;
}

// For a verdict not in the list this gives the list's size, one past the last valid index, so
// callers handle Published before asking.
std::size_t indexOf(PublishVerdict reason)
{
    return static_cast<std::size_t>(
        std::find(LeftOutReasons.begin(), LeftOutReasons.end(), reason) - LeftOutReasons.begin());
}

} // namespace

PublishVerdict classifyRecord(const RecordSet& set, const WallClock& now)
{
    return classify(set, now);
}

PublishVerdict classifyRecord(const StoredRecord& record, const WallClock& now)
{
    return classify(record, now);
}

void PublishReport::add(PublishVerdict verdict)
{
    if (verdict == PublishVerdict::Published)
        ++published;
    else
        ++leftOut[indexOf(verdict)];
}

qint64 PublishReport::leftOutCount() const
{
    // The qint64 start value sets the type of the running sum.
    return std::accumulate(leftOut.begin(), leftOut.end(), qint64{0});
}

qint64 PublishReport::count(PublishVerdict reason) const
{
    if (reason == PublishVerdict::Published)
        return published;
    return leftOut[indexOf(reason)];
}

PublishReport countPublishing(const Database& database, const QDateTime& now, bool withTerms)
{
    PublishReport report;
    // Taken once, so all records are judged against the same moment.
    const WallClock moment = WallClock::of(now);
    // A set of its own, so the main window's record set stays where it is,
    // read in one pass that holds no more than a few pages.
    const SmallPageCache cache(database);
    RecordSet set = database.openRecordSet(QStringLiteral("TPNote"));
    // Two fields for the verdict and one for the term; a rule reading another field needs it here
    // too.
    const std::vector<Field> fields{Field::ShortDesc, Field::PubFlag, Field::ExpireDate};
    std::string term;
    set.walk(set.recordCount(), fields, [&](const StoredRecord& record) {
        const PublishVerdict verdict = classify(record, moment);
        report.add(verdict);
        if (withTerms && verdict != PublishVerdict::Published) {
            // appendText adds to the end, so the previous term has to go first.
            term.clear();
            record.appendText(term, Field::ShortDesc);
            report.terms[indexOf(verdict)].append(QString::fromStdString(term));
        }
    });
    return report;
}

QString reasonText(PublishVerdict reason)
{
    switch (reason) {
    case PublishVerdict::MarkedDontPublish:
        return QStringLiteral("marked don't publish");
    case PublishVerdict::Expired:
        return QStringLiteral("expired");
    case PublishVerdict::NeverReviewed:
        return QStringLiteral("never reviewed (no don't-publish flag)");
    case PublishVerdict::NoExpiryDate:
        return QStringLiteral("no expiry date");
    case PublishVerdict::Published:
        break;
    }
    return QStringLiteral("published");
}

QString formatPublishReport(const PublishReport& report, bool withTerms)
{
    QStringList lines{QStringLiteral("Records published: %1 of %2")
                          .arg(report.published)
                          .arg(report.recordCount()),
                      QStringLiteral("Left out: %1").arg(report.leftOutCount())};
    // Index i means the same reason in all three arrays. Reasons with a count of zero are listed
    // as well.
    for (std::size_t i = 0; i < LeftOutReasons.size(); ++i) {
        lines
            << QStringLiteral("  %1: %2").arg(reasonText(LeftOutReasons[i])).arg(report.leftOut[i]);
        if (withTerms) {
            for (const QString& term : report.terms[i])
                lines << QStringLiteral("    ") + term;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace dexil
