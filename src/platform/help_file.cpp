/*
 * Reads an HTML help page with regular expressions instead of a full parser. readHelpFile loads
 * and decodes the bytes and passes the text to parseHelpText, which takes out the comments and
 * walks once over the opening tags, gathering ids, internal links and, at each h2, a topic.
 * Character references are decoded late, after tags and keyword lists have been cut apart, so that
 * a decoded '<' or ';' is never taken for markup. helpFileProblems then compares the gathered
 * lists.
 */
#include "help_file.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace dexil {

namespace {

const QString Source = QStringLiteral("Dexil.Help");

struct Attribute {
    QString name;
    QString value;
};

// An unclosed comment runs to the end, as browsers read it.
QString withoutComments(const QString& html)
{
    // The match is lazy, so it stops at the first "-->" and leaves the text between two comments
    // alone. The option lets a comment run over several lines.
    static const QRegularExpression comment(QStringLiteral("<!--.*?(?:-->|$)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QString text = html;
    return text.replace(comment, QStringLiteral(" "));
}

// Goes over the text once and does not read its own output again: "&amp;lt;" becomes "&lt;" and
// not "<".
QString decodeReferences(const QString& text)
{
    // The limits on the digits keep each number within 32 bits, so the conversion below cannot
    // overflow.
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]+);"));
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("nbsp"), QStringLiteral(" ")},
    };
    QString result;
    qsizetype last = 0;
    auto matches = reference.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        const QString name = match.captured(1);
        // A reference that is not understood stays as written.
        QString replacement = match.captured(0);
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
            const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Zero, the surrogates and numbers above 0x10FFFF are no characters. "&#x41;" gives 65
            // and becomes "A", while "&#xD800;" is kept as text.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t character = code;
                replacement = QString::fromUcs4(&character, 1);
            }
        } else if (named.contains(name)) {
            replacement = named.value(name);
        }
        result += replacement;
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

QList<Attribute> attributesOf(const QString& tagInside)
{
    static const QRegularExpression attribute(QStringLiteral(
        "([A-Za-z_:][-A-Za-z0-9_:.]*)(?:\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'=<>`]+)))?"));
    QList<Attribute> attributes;
    auto matches = attribute.globalMatch(tagInside);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        QString value;
        // Groups 2 to 4 are the value in double quotes, in single quotes and without quotes; at
        // most one of them took part in the match. An attribute without a value leaves the text
        // empty.
        for (int group = 2; group <= 4; ++group) {
            if (match.capturedStart(group) >= 0)
                value = match.captured(group);
        }
        // Names are stored in lower case, so the lookups must ask for them in lower case.
        attributes.append({match.captured(1).toLower(), value});
    }
    return attributes;
}

// The value as written, character references not yet decoded.
QString rawAttribute(const QList<Attribute>& attributes, const QString& name)
{
    // The first attribute of a name wins when a tag repeats it.
    for (const Attribute& a : attributes) {
        if (a.name == name)
            return a.value;
    }
    return {};
}

QString attributeValue(const QList<Attribute>& attributes, const QString& name)
{
    return decodeReferences(rawAttribute(attributes, name));
}

// Splits at each ';' that does not end a character reference, so that
// "cats &amp; dogs; birds" gives two keywords.
QStringList splitKeywords(const QString& list)
{
    static const QRegularExpression reference(QStringLiteral("&#?[A-Za-z0-9]+;"));
    QStringList pieces;
    QString piece;
    qsizetype i = 0;
    while (i < list.size()) {
        if (list[i] == u'&') {
            // The match must begin exactly at i. A reference found further on would move i past
            // the text and the separators before it.
            const QRegularExpressionMatch match =
                reference.match(list, i, QRegularExpression::NormalMatch,
                                QRegularExpression::AnchorAtOffsetMatchOption);
            if (match.hasMatch()) {
                // The reference is taken whole, its ';' included: in "cats &amp; dogs; birds" i
                // jumps over "&amp;", and only the ';' after "dogs" ends a piece.
                piece += match.captured(0);
                i = match.capturedEnd();
                continue;
            }
        }
        if (list[i] == u';') {
            pieces.append(piece);
            piece.clear();
        } else {
            piece += list[i];
        }
        ++i;
    }
    // The last keyword has no ';' after it. An empty list gives one empty piece, which keywordsOf
    // drops.
    pieces.append(piece);
    return pieces;
}

QStringList keywordsOf(const QString& rawList)
{
    QStringList keywords;
    for (const QString& piece : splitKeywords(rawList)) {
        // Decoded only after the split, so a keyword can hold a ';' written as "&#59;". Of
        // keywords that differ only in letter case, the first spelling stays.
        const QString keyword = decodeReferences(piece).simplified();
        if (!keyword.isEmpty() && !keywords.contains(keyword, Qt::CaseInsensitive))
            keywords.append(keyword);
    }
    return keywords;
}

QString topicName(const HelpTopic& topic, qsizetype index)
{
    if (!topic.title.isEmpty())
        return QStringLiteral("\"%1\"").arg(topic.title);
    if (!topic.id.isEmpty())
        return QStringLiteral("#%1").arg(topic.id);
    return QStringLiteral("number %1").arg(index + 1);
}

} // namespace

QString plainTextOf(const QString& html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = withoutComments(html);
    // Tags go before the references are decoded; the other way round, "&lt;b&gt;" would become a
    // tag and vanish. The blank keeps words on both sides of a tag apart.
    text.replace(tag, QStringLiteral(" "));
    return decodeReferences(text).simplified();
}

HelpFileResult parseHelpText(const QString& html)
{
    // Quoted values are matched as a whole, so a '>' within one does not end the tag. A letter
    // must follow the '<', which leaves closing tags out.
    static const QRegularExpression openingTag(
        QStringLiteral("<([A-Za-z][A-Za-z0-9]*)((?:[^>\"']|\"[^\"]*\"|'[^']*')*)>"));
    HelpFileResult result;
    // The page is kept with its comments; only the copy searched below is without them.
    result.document.html = html;
    const QString text = withoutComments(html);

    auto tags = openingTag.globalMatch(text);
    while (tags.hasNext()) {
        const QRegularExpressionMatch tag = tags.next();
        const QList<Attribute> attributes = attributesOf(tag.captured(2));
        const QString id = attributeValue(attributes, QStringLiteral("id"));
        // Repeated ids are all kept, since helpFileProblems finds duplicates by them.
        if (!id.isEmpty())
            result.document.anchors.append(id);
        const QString href = attributeValue(attributes, QStringLiteral("href"));
        if (href.startsWith(u'#'))
            result.document.internalLinks.append(href.mid(1));
        // Ids and links count on every element, so this test stands after them.
        if (tag.captured(1).compare(QLatin1String("h2"), Qt::CaseInsensitive) != 0)
            continue;

        HelpTopic topic;
        topic.id = id;
        // The raw value is passed on because decoding it here would turn "&#59;" into a separator.
        topic.keywords = keywordsOf(rawAttribute(attributes, QStringLiteral("data-keywords")));
        // The '>' is left out of the search so that "</h2 >" is found too. Without a closing tag
        // the title stays empty, and the topic is still added.
        const qsizetype close =
            text.indexOf(QLatin1String("</h2"), tag.capturedEnd(), Qt::CaseInsensitive);
        if (close >= 0)
            topic.title = plainTextOf(text.mid(tag.capturedEnd(), close - tag.capturedEnd()));
        result.document.topics.append(topic);
    }

    if (result.document.topics.isEmpty())
        result.failure =
            DexilError(ErrorNumber::InvalidFormat,
                       QStringLiteral("it holds no topics (no <h2> headings)"), Source);
    return result;
}

HelpFileResult readHelpFile(const QString& path)
{
    // Starts from a new result, so a failure never carries a partly read document. Path and reason
    // are put in together, which keeps a "%2" in the path as it is.
    auto failure = [&path](int number, const QString& reason) {
        HelpFileResult result;
        result.failure = DexilError(
            number, QStringLiteral("The help file %1 could not be read: %2.").arg(path, reason),
            Source);
        return result;
    };
    if (path.isEmpty())
        return failure(ErrorNumber::FileNotFound, QStringLiteral("no file name was given"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(ErrorNumber::DiskError, file.errorString());
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading fails, so only the file's error state tells a
    // short read from a complete one.
    if (file.error() != QFileDevice::NoError)
        return failure(ErrorNumber::DiskError, file.errorString());

    QStringDecoder decode(QStringConverter::Utf8);
    const QString html = decode(bytes);
    if (decode.hasError())
        return failure(ErrorNumber::InvalidFormat, QStringLiteral("it is not UTF-8 text"));

    HelpFileResult result = parseHelpText(html);
    // The parser gives the bare reason; here it gets the sentence with the path around it and
    // keeps its number.
    if (result.failure)
        return failure(result.failure->number(), result.failure->text());
    return result;
}

QStringList helpFileProblems(const HelpDocument& document)
{
    QStringList problems;
    for (qsizetype i = 0; i < document.topics.size(); ++i) {
        const HelpTopic& topic = document.topics[i];
        const QString name = topicName(topic, i);
        if (topic.id.isEmpty())
            problems.append(QStringLiteral("The topic %1 has no id.").arg(name));
        if (topic.title.isEmpty())
            problems.append(QStringLiteral("The topic %1 has no title.").arg(name));
        if (topic.keywords.isEmpty())
            problems.append(QStringLiteral("The topic %1 has no keywords.").arg(name));
    }
    QSet<QString> seen;
    QSet<QString> reported;
    for (const QString& id : document.anchors) {
        // An id is reported at its second appearance and entered in reported, so a third one adds
        // no further line.
        if (seen.contains(id) && !reported.contains(id)) {
            problems.append(QStringLiteral("The id \"%1\" is given more than once.").arg(id));
            reported.insert(id);
        }
        seen.insert(id);
    }
    // The links are checked after the loop above has filled seen with every id, so a link may
    // point forward in the file. A dead target is named once, however many links lead to it.
    QSet<QString> deadReported;
    for (const QString& link : document.internalLinks) {
        if (!seen.contains(link) && !deadReported.contains(link)) {
            problems.append(QStringLiteral("The link \"#%1\" leads to no id.").arg(link));
            deadReported.insert(link);
        }
    }
    return problems;
}

} // namespace dexil
