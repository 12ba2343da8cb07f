#include "publish_report.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace dexil {

namespace {

// As the page reads them: a value of the wrong kind counts as empty, so one
// odd record is left out rather than stopping the page.
std::optional<QVariant> flagOf(const RecordSet& set)
{
    try {
        QVariant value = set.value(Field::PubFlag);
        if (value.isNull())
            return std::nullopt;
        return value;
    } catch (const DexilError& error) {
        if (error.number() == ErrorNumber::TypeMismatch)
            return std::nullopt;
        throw;
    }
}

std::optional<WallClock> expiryOf(const RecordSet& set)
{
    try {
        return set.date(Field::ExpireDate);
    } catch (const DexilError& error) {
        if (error.number() == ErrorNumber::TypeMismatch)
            return std::nullopt;
        throw;
    }
}

QString termOf(const RecordSet& set)
{
    try {
        const QVariant value = set.value(Field::ShortDesc);
        return value.isNull() ? QString() : value.toString();
    } catch (const DexilError& error) {
        if (error.number() == ErrorNumber::TypeMismatch)
            return QString();
        throw;
    }
}

std::size_t indexOf(PublishVerdict reason)
{
    return static_cast<std::size_t>(
        std::find(LeftOutReasons.begin(), LeftOutReasons.end(), reason) - LeftOutReasons.begin());
}

} // namespace

PublishVerdict classifyRecord(const RecordSet& set, const WallClock& now)
{
    const std::optional<QVariant> dontPublish = flagOf(set);
    if (!dontPublish)
        return PublishVerdict::NeverReviewed;
    if (dontPublish->toBool())
        return PublishVerdict::MarkedDontPublish;
    const std::optional<WallClock> expires = expiryOf(set);
    if (!expires)
        return PublishVerdict::NoExpiryDate;
    if (!(*expires > now))
        return PublishVerdict::Expired;
    return PublishVerdict::Published;
}

qint64 PublishReport::leftOutCount() const
{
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
    const WallClock moment = WallClock::of(now);
    // A set of its own, so the main window's record set stays where it is.
    RecordSet set = database.openRecordSet(QStringLiteral("TPNote"));
    if (set.recordCount() == 0)
        return report;
    for (set.moveFirst(); !set.atEnd(); set.moveNext()) {
        const PublishVerdict verdict = classifyRecord(set, moment);
        if (verdict == PublishVerdict::Published) {
            ++report.published;
            continue;
        }
        const std::size_t reason = indexOf(verdict);
        ++report.leftOut[reason];
        if (withTerms)
            report.terms[reason].append(termOf(set));
    }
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
