#include "web_page.h"

#include "html_tree.h"
#include "platform/text_encoding.h"

#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gumbo.h>
#include <memory>
#include <new>
#include <thread>
#include <unordered_set>
#include <utility>

namespace dexil {

using html::attribute;
using html::childrenOf;
using html::GumboTree;
using html::isElement;
using html::tagOf;
using html::textOf;
using html::walk;

namespace {

bool isHtmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Elements dropped with everything in them: nothing of theirs is text a
// reader saw, and none of it may reach a published page.
bool isDropped(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_IMAGE:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_CANVAS:
    case GUMBO_TAG_MAP:
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_META:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_WBR:
        return true;
    default:
        return false;
    }
}

// Elements that stand on lines of their own.
bool isBlock(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_CENTER:
        return true;
    default:
        return false;
    }
}

// The inline elements a published page shows as they are.
const char* keptInline(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_B:
        return "b";
    case GUMBO_TAG_I:
        return "i";
    case GUMBO_TAG_EM:
        return "em";
    case GUMBO_TAG_STRONG:
        return "strong";
    case GUMBO_TAG_CODE:
        return "code";
    default:
        return nullptr;
    }
}

// Appends `text` to `out` as page text: a "<" that would start a tag and an
// "&" that would start a character reference are escaped, and nothing else.
// `after` is the character that follows the text, a letter when it is not
// known, so that one at the end is escaped.
void appendEscaped(QString& out, QStringView text, QChar after = QChar(u'a'))
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : after;
        if (c == u'<' && (next.isLetter() || next == u'/' || next == u'!' || next == u'?'))
            out += u"&lt;";
        else if (c == u'&' && (next.isLetterOrNumber() || next == u'#'))
            out += u"&amp;";
        else
            out += c;
    }
}

// An attribute value for a double-quoted attribute; the publisher turns
// double quotes into single ones, so neither may stand in the value.
QString escapedAttribute(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'\'':
            out += u"&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The address of a link that may be kept: http, https, mailto or relative.
// Tabs and line ends inside it are dropped, as browsers drop them before
// reading the scheme ("java&#10;script:" is "javascript:").
std::optional<QString> safeHref(const GumboNode* link)
{
    if (!gumbo_get_attribute(&link->v.element.attributes, "href"))
        return std::nullopt;
    QString href;
    for (const QChar c : attribute(link, "href")) {
        if (c != u'\t' && c != u'\n' && c != u'\r')
            href += c;
    }
    // Browsers strip leading and trailing spaces and control characters.
    qsizetype start = 0;
    qsizetype end = href.size();
    while (start < end && href[start].unicode() <= 0x20)
        ++start;
    while (end > start && href[end - 1].unicode() <= 0x20)
        --end;
    href = href.mid(start, end - start);
    if (href.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < href.size(); ++i) {
        const QChar c = href[i];
        if (c == u'/' || c == u'?' || c == u'#')
            break; // a path, a query or a fragment before any scheme
        if (c == u':') {
            const QString scheme = href.left(i).toLower();
            if (scheme == u"http" || scheme == u"https" || scheme == u"mailto")
                return href;
            return std::nullopt;
        }
    }
    return href;
}

QString textUnder(const GumboNode* root)
{
    QString text;
    walk(
        root,
        [&](const GumboNode* node) {
            if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
                node->type == GUMBO_NODE_CDATA) {
                text += QString::fromUtf8(node->v.text.text);
                return false;
            }
            return node->type == GUMBO_NODE_ELEMENT && !isDropped(tagOf(node));
        },
        [](const GumboNode*) {});
    return text;
}

QString collapsed(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool space = false;
    for (const QChar c : text) {
        if (isHtmlSpace(c)) {
            space = !out.isEmpty();
            continue;
        }
        if (space)
            out += u' ';
        space = false;
        out += c;
    }
    return out;
}

bool isPermalinkMark(QStringView text)
{
    return text == u"\u00B6" || text == u"#" || text == u"\u00A7" || text == u"\U0001F517";
}

// A link that generators put beside a term to point at it: the headerlink
// of Sphinx and MkDocs, or any in-page link that shows only a mark.
bool isPermalink(const GumboNode* node)
{
    if (!isElement(node, GUMBO_TAG_A))
        return false;
    const QStringList classes = attribute(node, "class").split(u' ', Qt::SkipEmptyParts);
    if (classes.contains(QStringLiteral("headerlink")))
        return true;
    return attribute(node, "href").startsWith(u'#') && isPermalinkMark(collapsed(textUnder(node)));
}

QString termOf(const GumboNode* dt)
{
    QString text;
    walk(
        dt,
        [&](const GumboNode* node) {
            if (const std::optional<QString> nodeText = textOf(node)) {
                text += *nodeText;
                return false;
            }
            switch (node->type) {
            case GUMBO_NODE_ELEMENT: {
                const GumboTag tag = tagOf(node);
                if (tag == GUMBO_TAG_BR || (isBlock(tag) && node != dt))
                    text += u' ';
                return !isDropped(tag) && !isPermalink(node) &&
                       !(tag == GUMBO_TAG_DL && node != dt);
            }
            default:
                return false;
            }
        },
        [&](const GumboNode* node) {
            if (node != dt && isBlock(tagOf(node)))
                text += u' ';
        });
    QString term = collapsed(text);
    // Marks a generator writes as plain text after the term.
    for (;;) {
        const QString trimmed = term.trimmed();
        // A "#" counts only after a space: "C#" is a term.
        if (trimmed.endsWith(u"\u00B6") || trimmed.endsWith(u"\u00A7") || trimmed.endsWith(u" #"))
            term = trimmed.chopped(1);
        else if (trimmed.endsWith(u"\U0001F517"))
            term = trimmed.chopped(2);
        else {
            term = trimmed;
            break;
        }
    }
    QString escaped;
    appendEscaped(escaped, term);
    return escaped;
}

// Writes a definition's markup: kept inline tags, <br> for blocks, and the
// text with its whitespace collapsed as a browser shows it.
class DefinitionWriter {
public:
    void text(QStringView text)
    {
        qsizetype i = 0;
        while (i < text.size()) {
            if (isHtmlSpace(text[i])) {
                pendingSpace_ = true;
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < text.size() && !isHtmlSpace(text[end]))
                ++end;
            flush(true);
            appendEscaped(out_, text.sliced(i, end - i),
                          end < text.size() ? text[end] : QChar(u'a'));
            lastWasSpace_ = false;
            i = end;
        }
    }
    void open(QStringView tag)
    {
        flush(true);
        out_ += u'<';
        out_ += tag;
        out_ += u'>';
    }
    void close(QStringView tag)
    {
        // A space before the end tag is written after it.
        out_ += u"</";
        out_ += tag;
        out_ += u'>';
    }
    // A block's edge: one line break between it and what follows, however
    // many edges meet there.
    void blockEdge()
    {
        if (hasText_)
            pendingBreak_ = true;
        pendingSpace_ = false;
    }
    void lineBreak()
    {
        if (pendingBreak_) {
            out_ += u"<br>";
            lastWasSpace_ = true;
        }
        pendingBreak_ = hasText_;
        pendingSpace_ = false;
    }
    QString take() { return std::move(out_); }

private:
    void flush(bool textFollows)
    {
        if (pendingBreak_) {
            out_ += u"<br>";
            pendingBreak_ = false;
            lastWasSpace_ = true;
        } else if (pendingSpace_ && hasText_ && !lastWasSpace_) {
            // One space where a browser shows one, even across tags.
            out_ += u' ';
            lastWasSpace_ = true;
        }
        pendingSpace_ = false;
        hasText_ = hasText_ || textFollows;
    }

    QString out_;
    bool hasText_ = false;
    bool pendingSpace_ = false;
    bool pendingBreak_ = false;
    bool lastWasSpace_ = false; // the last thing written was a space or a break
};

QString definitionOf(const GumboNode* dd)
{
    DefinitionWriter writer;
    walk(
        dd,
        [&](const GumboNode* node) {
            if (const std::optional<QString> nodeText = textOf(node)) {
                writer.text(*nodeText);
                return false;
            }
            switch (node->type) {
            case GUMBO_NODE_ELEMENT:
                break;
            default:
                return false;
            }
            if (node == dd)
                return true;
            const GumboTag tag = tagOf(node);
            if (isDropped(tag))
                return false;
            if (tag == GUMBO_TAG_BR) {
                writer.lineBreak();
                return false;
            }
            if (tag == GUMBO_TAG_DL) {
                // Its entries are records of their own.
                writer.blockEdge();
                return false;
            }
            if (isBlock(tag))
                writer.blockEdge();
            else if (const char* kept = keptInline(tag))
                writer.open(QString::fromLatin1(kept));
            else if (tag == GUMBO_TAG_A) {
                if (const std::optional<QString> href = safeHref(node))
                    writer.open(QStringLiteral("a href=\"%1\"").arg(escapedAttribute(*href)));
            } else if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) {
                writer.text(u" ");
            }
            return true;
        },
        [&](const GumboNode* node) {
            if (node == dd || node->type != GUMBO_NODE_ELEMENT)
                return;
            const GumboTag tag = tagOf(node);
            if (isBlock(tag))
                writer.blockEdge();
            else if (const char* kept = keptInline(tag))
                writer.close(QString::fromLatin1(kept));
            else if (tag == GUMBO_TAG_A && safeHref(node))
                writer.close(u"a");
        });
    return writer.take();
}

// The dt and dd of one list, in order: its children, and those of the
// <div> groups the list may hold.
void listItems(const GumboNode* dl, std::vector<const GumboNode*>& items)
{
    const GumboVector& children = dl->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (isElement(child, GUMBO_TAG_DT) || isElement(child, GUMBO_TAG_DD)) {
            items.push_back(child);
        } else if (isElement(child, GUMBO_TAG_DIV)) {
            const GumboVector& group = child->v.element.children;
            for (unsigned j = 0; j < group.length; ++j) {
                const auto* item = static_cast<const GumboNode*>(group.data[j]);
                if (isElement(item, GUMBO_TAG_DT) || isElement(item, GUMBO_TAG_DD))
                    items.push_back(item);
            }
        }
    }
}

void readList(const GumboNode* dl, std::vector<PageEntry>& entries)
{
    std::vector<const GumboNode*> items;
    listItems(dl, items);
    std::vector<QString> terms;
    QStringList definitions;
    bool inDefinitions = false;
    const auto endGroup = [&] {
        const QString definition = definitions.join(QStringLiteral("<br>"));
        if (terms.empty() && inDefinitions)
            entries.push_back({QString(), definition});
        for (QString& term : terms)
            entries.push_back({std::move(term), definition});
        terms.clear();
        definitions.clear();
        inDefinitions = false;
    };
    for (const GumboNode* item : items) {
        if (isElement(item, GUMBO_TAG_DT)) {
            if (inDefinitions)
                endGroup();
            terms.push_back(termOf(item));
        } else {
            inDefinitions = true;
            const QString definition = definitionOf(item);
            if (!definition.isEmpty())
                definitions << definition;
        }
    }
    endGroup();
}

// Large pages are parsed in pieces of about this many bytes where that
// gives the same entries as one parse (see splitPoints).
constexpr qsizetype DefaultPieceBytes = 1 << 19;

struct PieceResult {
    std::vector<PageEntry> entries;
    qsizetype lists = 0;
};

qsizetype offsetOf(const GumboNode* element, QByteArrayView buffer)
{
    return element->v.element.original_tag.data - buffer.data();
}

// The entries of the lists of one parsed piece. With `listStart` set, the
// piece is a head and part of the list that starts there: lists before it
// belong to the first piece, and that list is counted there.
PieceResult readPiece(QByteArrayView buffer, qsizetype listStart)
{
    GumboTree tree(buffer);
    std::vector<const GumboNode*> lists;
    walk(
        tree.output->document,
        [&](const GumboNode* node) {
            if (isElement(node, GUMBO_TAG_DL)) {
                const qsizetype offset =
                    node->v.element.original_tag.data ? offsetOf(node, buffer) : listStart;
                if (listStart < 0 || offset >= listStart)
                    lists.push_back(node);
            }
            return childrenOf(node) != nullptr && !isDropped(tagOf(node));
        },
        [](const GumboNode*) {});
    PieceResult result;
    for (const GumboNode* dl : lists) {
        if (listStart < 0 || !dl->v.element.original_tag.data || offsetOf(dl, buffer) != listStart)
            ++result.lists;
        readList(dl, result.entries);
    }
    return result;
}

bool isTagSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The position after the ">" of a tag whose name ends at `j`, or -1 when
// its attributes are of a form this scan does not follow.
qsizetype endOfTag(QByteArrayView s, qsizetype j)
{
    const qsizetype n = s.size();
    const auto skipSpace = [&] {
        while (j < n && isTagSpace(s[j]))
            ++j;
    };
    for (;;) {
        skipSpace();
        if (j >= n)
            return -1;
        if (s[j] == '>')
            return j + 1;
        if (s[j] == '/')
            return j + 1 < n && s[j + 1] == '>' ? j + 2 : -1;
        if (s[j] == '"' || s[j] == '\'' || s[j] == '<' || s[j] == '=')
            return -1;
        while (j < n && !isTagSpace(s[j]) && s[j] != '/' && s[j] != '>' && s[j] != '=' &&
               s[j] != '"' && s[j] != '\'' && s[j] != '<')
            ++j;
        if (j < n && (s[j] == '"' || s[j] == '\'' || s[j] == '<'))
            return -1;
        skipSpace();
        if (j < n && s[j] == '=') {
            ++j;
            skipSpace();
            if (j >= n)
                return -1;
            if (s[j] == '"' || s[j] == '\'') {
                const char quote = s[j];
                const qsizetype close = s.indexOf(quote, j + 1);
                if (close < 0)
                    return -1;
                j = close + 1;
                if (j < n && !isTagSpace(s[j]) && s[j] != '>' && s[j] != '/')
                    return -1;
            } else {
                while (j < n && !isTagSpace(s[j]) && s[j] != '>') {
                    if (s[j] == '"' || s[j] == '\'' || s[j] == '<' || s[j] == '=' || s[j] == '`')
                        return -1;
                    ++j;
                }
            }
        }
    }
}

enum class TagKind { Item, Paragraph, Break, Inline, Other };

TagKind kindOfTag(QByteArrayView name)
{
    if (name == "dt" || name == "dd")
        return TagKind::Item;
    if (name == "p")
        return TagKind::Paragraph;
    if (name == "br")
        return TagKind::Break;
    static const char* const inlineNames[] = {
        "a",   "b",    "i",    "em",  "strong", "code", "u",    "s", "small", "span", "sup",
        "sub", "abbr", "cite", "dfn", "kbd",    "var",  "samp", "q", "mark",  "time"};
    for (const char* inlineName : inlineNames) {
        if (name == inlineName)
            return TagKind::Inline;
    }
    return TagKind::Other;
}

// Where a large list can be cut into pieces that parse apart: each is a
// "<dt" start tag, after `from` (just after the list's start tag), that a
// browser puts straight into that list and that follows a "<dd" (so that
// terms sharing a definition stay together). Up to it the list holds only text,
// dt, dd, p, br and inline tags, each inline tag closed in order and none
// open at the cut: the tree is then the list with its closed entries, and
// the rest parses as it would right after the list's start tag. The scan
// stops at the first tag of any other kind (the list's end, a comment, a
// script, a nested list), and the rest of the page is the last piece.
std::vector<qsizetype> splitPoints(QByteArrayView s, qsizetype from, qsizetype pieceBytes)
{
    std::vector<qsizetype> points;
    std::vector<QByteArray> open; // the inline elements open, innermost last
    bool afterDefinition = false; // the last dt or dd start tag was a dd
    qsizetype next = from + pieceBytes;
    const qsizetype n = s.size();
    qsizetype i = from;
    while (i < n) {
        i = s.indexOf('<', i);
        if (i < 0 || i + 1 >= n)
            break;
        qsizetype j = i + 1;
        const bool endTag = s[j] == '/';
        if (endTag)
            ++j;
        if (j >= n || !isAsciiLetter(s[j])) {
            if (endTag || s[j] == '!' || s[j] == '?')
                break;
            ++i; // a "<" of the text
            continue;
        }
        const qsizetype nameStart = j;
        while (j < n && (isAsciiLetter(s[j]) || (s[j] >= '0' && s[j] <= '9')))
            ++j;
        if (j >= n || !(isTagSpace(s[j]) || s[j] == '/' || s[j] == '>'))
            break;
        const QByteArray name = s.sliced(nameStart, j - nameStart).toByteArray().toLower();
        const qsizetype after = endOfTag(s, j);
        if (after < 0)
            break;
        const TagKind kind = kindOfTag(name);
        if (kind == TagKind::Other || (kind == TagKind::Break && endTag))
            break;
        if (kind == TagKind::Item || kind == TagKind::Paragraph) {
            if (!open.empty())
                break;
            // Terms before one definition share it: a cut starts a group.
            if (kind == TagKind::Item && !endTag && name == "dt") {
                if (afterDefinition && i >= next) {
                    points.push_back(i);
                    next = i + pieceBytes;
                }
                afterDefinition = false;
            } else if (kind == TagKind::Item && !endTag) {
                afterDefinition = true;
            }
        } else if (kind == TagKind::Inline) {
            if (!endTag) {
                if (name == "a" && std::find(open.begin(), open.end(), name) != open.end())
                    break;
                open.push_back(name);
            } else {
                if (open.empty() || open.back() != name)
                    break;
                open.pop_back();
            }
        }
        i = after;
    }
    return points;
}

// Where the page's first definition list starts, when its start can begin
// the pieces of a cut page (see splitPoints), found by parsing the page's
// first megabyte: the end of its start tag. The list must stand in plain
// block markup, and nothing before it may be rebuilt, adopted or moved by
// the parser.
struct ListHead {
    qsizetype start; // the list's "<"
    qsizetype end;   // after its start tag
};

std::optional<ListHead> plainListHead(QByteArrayView utf8)
{
    const QByteArrayView prefix = utf8.first(std::min<qsizetype>(utf8.size(), 1 << 20));
    GumboTree tree(prefix);
    const GumboNode* list = nullptr;
    bool moved = false;
    constexpr unsigned Rebuilt =
        GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT | GUMBO_INSERTION_ADOPTION_AGENCY_CLONED |
        GUMBO_INSERTION_ADOPTION_AGENCY_MOVED | GUMBO_INSERTION_FOSTER_PARENTED;
    walk(
        tree.output->document,
        [&](const GumboNode* node) {
            if (node->parse_flags & Rebuilt)
                moved = true;
            if (!list && isElement(node, GUMBO_TAG_DL))
                list = node;
            return !moved && childrenOf(node) != nullptr;
        },
        [](const GumboNode*) {});
    if (moved || !list || !list->v.element.original_tag.data)
        return std::nullopt;
    for (const GumboNode* up = list->parent; up && up->type == GUMBO_NODE_ELEMENT;
         up = up->parent) {
        switch (up->v.element.tag) {
        case GUMBO_TAG_HTML:
        case GUMBO_TAG_BODY:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_MAIN:
        case GUMBO_TAG_SECTION:
        case GUMBO_TAG_ARTICLE:
        case GUMBO_TAG_ASIDE:
        case GUMBO_TAG_NAV:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_BLOCKQUOTE:
        case GUMBO_TAG_CENTER:
            break;
        default:
            return std::nullopt;
        }
    }
    const qsizetype start = offsetOf(list, prefix);
    const qsizetype end = start + qsizetype(list->v.element.original_tag.length);
    // A start tag cut by the end of the prefix is not known whole.
    if (end >= prefix.size())
        return std::nullopt;
    return ListHead{start, end};
}

QString encodingLabel(const GumboNode* meta)
{
    const QString charset = attribute(meta, "charset").trimmed();
    if (!charset.isEmpty())
        return charset.toLower();
    if (attribute(meta, "http-equiv").trimmed().compare(u"content-type", Qt::CaseInsensitive) != 0)
        return {};
    // content="text/html; charset=windows-1252"
    const QString content = attribute(meta, "content");
    const qsizetype at = content.indexOf(u"charset", 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    QString rest = content.mid(at + 7).trimmed();
    if (!rest.startsWith(u'='))
        return {};
    rest = rest.mid(1).trimmed();
    if (rest.startsWith(u'"') || rest.startsWith(u'\'')) {
        const QChar quote = rest[0];
        const qsizetype close = rest.indexOf(quote, 1);
        return close < 0 ? QString() : rest.mid(1, close - 1).trimmed().toLower();
    }
    qsizetype end = 0;
    while (end < rest.size() && !isHtmlSpace(rest[end]) && rest[end] != u';')
        ++end;
    return rest.left(end).toLower();
}

// The encoding the first <meta> that names one declares, looked for in the
// page's first 1024 bytes as browsers look.
QString declaredEncoding(QByteArrayView page)
{
    const QByteArray start =
        QString::fromLatin1(page.first(std::min<qsizetype>(page.size(), 1024))).toUtf8();
    GumboTree tree(start);
    QString label;
    walk(
        tree.output->document,
        [&](const GumboNode* node) {
            if (!label.isEmpty())
                return false;
            if (isElement(node, GUMBO_TAG_META))
                label = encodingLabel(node);
            return childrenOf(node) != nullptr;
        },
        [](const GumboNode*) {});
    return label;
}

enum class Known { Utf8, Windows1252, Other };

Known knownEncoding(const QString& label)
{
    static const char* const utf8[] = {
        "utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "x-unicode20utf8",
        // A page read as text is no longer UTF-16.
        "utf-16", "utf-16le", "utf-16be", "unicode", "ucs-2", "csunicode", "iso-10646-ucs-2",
        "unicodefeff", "unicodefffe"};
    static const char* const windows1252[] = {
        "windows-1252", "x-cp1252",      "cp1252",          "iso-8859-1",  "iso8859-1",
        "iso88591",     "iso_8859-1",    "iso_8859-1:1987", "iso-ir-100",  "latin1",
        "l1",           "cp819",         "ibm819",          "csisolatin1", "us-ascii",
        "ascii",        "ansi_x3.4-1968"};
    for (const char* name : utf8) {
        if (label == QLatin1StringView(name))
            return Known::Utf8;
    }
    for (const char* name : windows1252) {
        if (label == QLatin1StringView(name))
            return Known::Windows1252;
    }
    return Known::Other;
}

QByteArray asUtf8(QByteArray bytes)
{
    if (isValidUtf8(bytes))
        return bytes;
    return QString::fromUtf8(bytes).toUtf8();
}

} // namespace

DecodedPage decodePage(QByteArray page)
{
    if (page.startsWith("\xEF\xBB\xBF"))
        return {asUtf8(page.sliced(3)), QStringLiteral("UTF-8"), std::nullopt};
    if (page.startsWith("\xFF\xFE") || page.startsWith("\xFE\xFF")) {
        const bool little = page.startsWith("\xFF\xFE");
        QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        const QString text = decoder(QByteArrayView(page).sliced(2));
        page.clear();
        return {text.toUtf8(), little ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE"),
                std::nullopt};
    }
    const QString label = declaredEncoding(page);
    std::optional<QString> note;
    if (!label.isEmpty()) {
        switch (knownEncoding(label)) {
        case Known::Utf8:
            return {asUtf8(std::move(page)), QStringLiteral("UTF-8"), std::nullopt};
        case Known::Windows1252:
            return {decodeWindows1252(page).toUtf8(), QStringLiteral("Windows-1252"), std::nullopt};
        case Known::Other: {
            QStringDecoder decoder(label.toLatin1().constData());
            if (decoder.isValid()) {
                const QString text = decoder(page);
                return {text.toUtf8(), label, std::nullopt};
            }
            note = QStringLiteral("The page declares the encoding \"%1\", which cannot be read; ")
                       .arg(label);
            break;
        }
        }
    }
    if (isValidUtf8(page)) {
        if (note)
            *note += QStringLiteral("it was read as UTF-8.");
        return {std::move(page), QStringLiteral("UTF-8"), note};
    }
    if (note)
        *note += QStringLiteral("it was read as Windows-1252.");
    return {decodeWindows1252(page).toUtf8(), QStringLiteral("Windows-1252"), note};
}

PageDefinitions readDefinitionLists(QByteArray page)
{
    return readDefinitionLists(std::move(page), DefaultPieceBytes);
}

PageDefinitions readDefinitionLists(QByteArray page, qsizetype pieceBytes)
{
    DecodedPage decoded = decodePage(std::move(page));
    PageDefinitions result;
    result.encoding = decoded.encoding;
    result.encodingNote = decoded.note;
    const QByteArrayView utf8(decoded.utf8);

    std::optional<ListHead> head;
    std::vector<qsizetype> points;
    if (pieceBytes > 0 && utf8.size() > pieceBytes) {
        head = plainListHead(utf8);
        // A long head is parsed again with every piece: not worth it.
        if (head && head->end <= std::max<qsizetype>(pieceBytes / 4, 4096))
            points = splitPoints(utf8, head->end, pieceBytes);
    }
    if (points.empty()) {
        PieceResult whole = readPiece(utf8, -1);
        result.entries = std::move(whole.entries);
        result.lists = whole.lists;
        return result;
    }
    // The first piece is the page up to the first split; each other piece
    // is the head (up to the list's start tag) and its part of the list.
    const qsizetype listStart = head->start;
    const qsizetype headEnd = head->end;
    const std::size_t pieces = points.size() + 1;
    std::vector<PieceResult> results(pieces);
    std::atomic<std::size_t> nextPiece{0};
    const auto work = [&] {
        for (std::size_t i = nextPiece++; i < pieces; i = nextPiece++) {
            if (i == 0) {
                results[i] = readPiece(utf8.first(points[0]), -1);
                continue;
            }
            const qsizetype from = points[i - 1];
            const qsizetype to = i < points.size() ? points[i] : utf8.size();
            QByteArray buffer;
            buffer.reserve(headEnd + (to - from));
            buffer.append(utf8.first(headEnd));
            buffer.append(utf8.sliced(from, to - from));
            results[i] = readPiece(buffer, listStart);
        }
    };
    // A few pieces at a time, each on a thread of its own: the pieces are
    // parsed apart, so only their trees are in memory together.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads && t < pieces; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    for (PieceResult& piece : results) {
        result.lists += piece.lists;
        result.entries.insert(result.entries.end(), std::make_move_iterator(piece.entries.begin()),
                              std::make_move_iterator(piece.entries.end()));
        piece = {};
    }
    return result;
}

} // namespace dexil
