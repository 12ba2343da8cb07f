/*
 * Cuts the filter at each '|' and takes the pieces two by two, as a description and its patterns.
 * The patterns are split and cleared of duplicates once; their converted form goes into the
 * brackets, while the form as written serves as the label when no description is left. No state is
 * kept between calls.
 */
#include "file_filter.h"

#include <QRegularExpression>

namespace dexil {

namespace {

QStringList splitPatterns(const QString& patterns)
{
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    QStringList list = patterns.split(separators, Qt::SkipEmptyParts);
    list.removeDuplicates();
    return list;
}

// "*.*" hides files without an extension on this system; "*" is what it
// always meant.
QStringList convertPatterns(const QStringList& patterns)
{
    QStringList converted;
    for (const QString& pattern : patterns)
        converted.append(pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    // Needed after the conversion as well: "*.*;*" holds two different patterns until both are
    // "*".
    converted.removeDuplicates();
    return converted;
}

// The description without a trailing "(patterns)" that lists the pair's own
// patterns; Qt reads the patterns from those brackets, so they must be the
// converted ones.
QString withoutOwnPatterns(const QString& description, const QStringList& patterns)
{
    if (!description.endsWith(u')'))
        return description;
    const qsizetype open = description.lastIndexOf(u'(');
    if (open < 0)
        return description;
    // The 2 stands for the two brackets: "Text (*.txt)" has 12 characters and open is 5, so 5
    // characters are taken from 6 on.
    const QString inner = description.mid(open + 1, description.size() - open - 2);
    // Converting both sides lets "All (*.*)" match the pattern "*"; the order of the patterns
    // counts.
    if (convertPatterns(splitPatterns(inner)) != convertPatterns(patterns))
        return description;
    return description.left(open).trimmed();
}

QString nameFilter(const QString& description, const QString& patternText)
{
    const QStringList patterns = splitPatterns(patternText);
    if (patterns.isEmpty())
        return {};
    const QString joined = convertPatterns(patterns).join(u' ');
    QString label = withoutOwnPatterns(description.trimmed(), patterns);
    if (label.isEmpty())
        label = patterns.join(QStringLiteral("; "));
    // Both values go in with one call, so a "%2" within the label stays as it is.
    return QStringLiteral("%1 (%2)").arg(label, joined);
}

bool looksLikePattern(const QString& text)
{
    return text.contains(u'*') || text.contains(u'?') || text.contains(u'.');
}

} // namespace

QStringList qtNameFilters(const QString& pipeFilter)
{
    const QStringList pieces = pipeFilter.split(u'|');
    QStringList filters;
    auto add = [&filters](const QString& filter) {
        if (!filter.isEmpty() && !filters.contains(filter))
            filters.append(filter);
    };
    qsizetype i = 0;
    for (; i + 1 < pieces.size(); i += 2)
        add(nameFilter(pieces[i], pieces[i + 1]));
    // After an odd number of pieces i stands on the last one: with three, the loop takes 0 and 1
    // and stops at 2.
    if (i < pieces.size() && looksLikePattern(pieces[i]))
        add(nameFilter(QString(), pieces[i]));
    return filters;
}

} // namespace dexil
