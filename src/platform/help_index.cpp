/*
 * Flattens the topics' keywords into one sorted list, and tells whether an entry matches typed
 * text. Keyword and topic pairs are collected and counted per case-folded keyword first; the texts
 * come last, because the complete counts decide which entries carry a title.
 */
#include "help_index.h"

#include <QHash>
#include <algorithm>

namespace dexil {

namespace {

int compareText(const QString& a, const QString& b)
{
    // The second comparison breaks ties, so "Print" and "print" stand together but in a fixed
    // order.
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded : QString::compare(a, b, Qt::CaseSensitive);
}

} // namespace

QList<HelpIndexEntry> helpIndex(const QList<HelpTopic>& topics)
{
    struct Found {
        QString keyword;
        // Points into the caller's list, which outlives this local.
        const HelpTopic* topic;
    };
    QList<Found> found;
    QHash<QString, int> topicsPerKeyword;
    for (const HelpTopic& topic : topics) {
        if (topic.id.isEmpty())
            continue;
        for (const QString& keyword : topic.keywords) {
            found.append({keyword, &topic});
            ++topicsPerKeyword[keyword.toCaseFolded()];
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        const int byKeyword = compareText(a.keyword, b.keyword);
        if (byKeyword != 0)
            return byKeyword < 0;
        return compareText(a.topic->title, b.topic->title) < 0;
    });

    QList<HelpIndexEntry> index;
    index.reserve(found.size());
    for (const Found& f : found) {
        const bool shared = topicsPerKeyword.value(f.keyword.toCaseFolded()) > 1;
        // Both arguments go in at once, so a "%2" inside a keyword is not replaced.
        const QString text =
            shared ? QStringLiteral("%1 (%2)").arg(f.keyword, f.topic->title) : f.keyword;
        index.append({text, f.keyword, f.topic->id});
    }
    return index;
}

bool matchesTyped(const HelpIndexEntry& entry, const QString& typed)
{
    qsizetype start = 0;
    while (start < typed.size() && typed[start].isSpace())
        ++start;
    return entry.keyword.startsWith(QStringView(typed).mid(start), Qt::CaseInsensitive);
}

} // namespace dexil
