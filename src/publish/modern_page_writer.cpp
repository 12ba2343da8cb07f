/*
 * Writes a glossary as one HTML page with its style, indexes, grouped entries and search script. A
 * single walk over the records gathers the letters and headings for the indexes and passes the
 * records to a store that holds the entries' finished lines. The ids are settled after the walk,
 * since a link in an index has to name the id its target ends up with; then the indexes and the
 * stored entries go to the sink in page order. Entry lines can be made on another thread, so the
 * walk and the entry maker work in separate buffers.
 */
#include "modern_page_writer.h"

#include "colour_names.h"
#include "page_entries.h"
#include "records/dates.h"
#include "records/glossary_order.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

namespace dexil {

namespace {

// The first code point of UTF-8 text; 0 for empty text, U+FFFD for a broken one.
char32_t firstCodePoint(std::string_view text)
{
    if (text.empty())
        return 0;
    // char may be signed; the comparisons and shifts below need the byte as 0 to 255.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    int length = 1;
    char32_t point = lead;
    if (lead >= 0xF0) {
        length = 4;
        point = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0x80) {
        // 0x80 to 0xBF are bytes from the middle of a character and cannot begin one.
        return 0xFFFD;
    }
    if (text.size() < static_cast<size_t>(length))
        return 0xFFFD;
    // Each further byte adds its low six bits: for "é", bytes C3 A9, the lead gives 3, and 3 * 64
    // + 0x29 is U+00E9.
    for (int i = 1; i < length; ++i)
        point = (point << 6) | (byte(i) & 0x3F);
    return point;
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

std::string escaped(const QString& text)
{
    std::string out;
    appendEscapedHtml(out, utf8(text));
    return out;
}

// A colour as its three channels, from the "#rrggbb" the colour table gives.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;

    static Rgb of(const QString& hex)
    {
        // Reads two digits at places 1, 3 and 5, past the "#", in either letter case; a pair that
        // is no hexadecimal number counts as 0.
        const auto channel = [&](int at) { return hex.mid(at, 2).toInt(nullptr, 16); };
        return {channel(1), channel(3), channel(5)};
    }
    double lightness() const
    {
        // The middle between the strongest and the weakest channel, from 0 for black to 1 for
        // white; 510 is twice 255. Pure red gives 0.5.
        return (std::max({red, green, blue}) + std::min({red, green, blue})) / 510.0;
    }
    QString text() const
    {
        return QStringLiteral("#%1%2%3")
            .arg(red, 2, 16, QLatin1Char('0'))
            .arg(green, 2, 16, QLatin1Char('0'))
            .arg(blue, 2, 16, QLatin1Char('0'));
    }
};

// The dark scheme from the user's two colours: the darker one, darkened,
// behind the lighter one, lightened, so the page keeps the user's hues.
std::pair<QString, QString> darkScheme(const Rgb& background, const Rgb& text)
{
    // On a tie the background plays the light part, so two equal colours still end up apart:
    // #808080 for both gives #1f1f1f behind #d9d9d9.
    const bool backgroundIsLight = background.lightness() >= text.lightness();
    const Rgb dark = backgroundIsLight ? text : background;
    const Rgb light = backgroundIsLight ? background : text;
    constexpr double DarkAtMost = 0.12;
    constexpr double LightAtLeast = 0.85;
    // One factor for all three channels keeps the proportions between them. A colour already dark
    // enough gets 1 and stays as it is; dividing only above the limit also keeps black from
    // dividing by zero.
    const double down = dark.lightness() > DarkAtMost ? DarkAtMost / dark.lightness() : 1.0;
    const double up =
        light.lightness() < LightAtLeast ? (1.0 - LightAtLeast) / (1.0 - light.lightness()) : 1.0;
    const auto darken = [&](int c) { return static_cast<int>(c * down + 0.5); };
    // Lightening shrinks the distance to white instead of scaling the channel, so a channel at 0
    // rises too. For #808080 the factor is about 0.30: the distance 127 becomes 38 and the channel
    // 217, or d9.
    const auto lighten = [&](int c) { return 255 - static_cast<int>((255 - c) * up + 0.5); };
    const Rgb darkened{darken(dark.red), darken(dark.green), darken(dark.blue)};
    const Rgb lightened{lighten(light.red), lighten(light.green), lighten(light.blue)};
    return {darkened.text(), lightened.text()};
}

QString headingText(const QString& category, const QString& subcategory)
{
    if (category.isEmpty() && subcategory.isEmpty())
        return QStringLiteral("(No category)");
    if (subcategory.isEmpty())
        return category;
    if (category.isEmpty())
        return subcategory;
    return category + QStringLiteral(" \u2013 ") + subcategory;
}

// The colours come through --bg, --fg and --line, which writeHead sets ahead of these rules. The
// [hidden] rule needs its !important: any rule here that sets display would otherwise win over the
// browser's own hiding, on which the search relies. The print block has to come after writeHead's
// :root rules, as the later of two equally specific rules wins; that is how paper gets black on
// white in the dark scheme too.
const char16_t* const StyleSheet[] = {
    u"[hidden]{display:none!important}",
    u"body{margin:0 auto;max-width:52rem;padding:0 1rem 2rem;background:var(--bg);color:var(--fg);"
    u"font:1rem/1.5 system-ui,\"Liberation Sans\",sans-serif}",
    u"a{color:inherit}",
    u"header{padding:1rem 0;border-bottom:1px solid var(--line)}",
    u"h1{margin:0;font-size:1.6rem}",
    u"h2{margin:1.5rem 0 .5rem;font-size:1.2rem;border-bottom:1px solid var(--line)}",
    u".updated,.date{font-size:.85rem}",
    u"nav ul{display:flex;flex-wrap:wrap;gap:.25rem .6rem;margin:.5rem 0;padding:0;"
    u"list-style:none}",
    u"nav a{display:inline-block;min-width:1.5rem;padding:.1rem .2rem;text-align:center}",
    u".absent{display:inline-block;min-width:1.5rem;padding:.1rem .2rem;text-align:center;"
    u"text-decoration:line-through}",
    u".search{margin:1rem 0}",
    u".search input{font:inherit;width:100%;max-width:24rem;padding:.3rem;color:inherit;"
    u"background:transparent;border:1px solid var(--fg)}",
    u"dt{margin-top:.8rem}",
    u".bold-terms .term{font-weight:bold}",
    u"dd{margin-left:1.5rem}",
    u".new{margin-left:.4rem;padding:0 .35rem;border-radius:.3rem;font-size:.8rem;"
    u"font-weight:bold;background:#a4161a;color:#fff}",
    u".mark{margin-left:.4rem;text-decoration:none;opacity:0}",
    u"dt:hover .mark,dt:focus-within .mark,.mark:focus{opacity:1}",
    u"footer{margin-top:2rem;padding-top:.5rem;border-top:1px solid var(--line);"
    u"font-size:.85rem}",
    u"@media print{",
    u":root{--bg:#fff;--fg:#000;--line:#999}",
    u"body{max-width:none;padding:0;font-size:11pt}",
    u"nav,.search,.mark{display:none!important}",
    u"dt{break-after:avoid}dd{break-inside:avoid}",
    u".new{border:1px solid #000;background:none;color:#000}",
    u"}",
};

// Narrows the entries as the user types: the term and its definition,
// compared as Find compares them (foldText): compatibility forms made
// plain, accents dropped, letter case ignored, and the letters that have no
// decomposition written as they are typed ("ß" as "ss", "æ" as "ae", "ø"
// as "o", "ł" as "l"). Without it the page shows every entry.
const char16_t* const Script[] = {
    u"(function () {",
    u"  var box = document.getElementById('search');",
    u"  var input = document.getElementById('q');",
    u"  var shown = document.getElementById('shown');",
    u"  if (!box || !input || !''.normalize) return;",
    u"  box.hidden = false;",
    u"  var plain = {'\\u00df': 'ss', '\\u1e9e': 'ss', '\\u00e6': 'ae', '\\u00c6': 'ae', "
    u"'\\u0153': 'oe', '\\u0152': 'oe', '\\u00f8': 'o', '\\u00d8': 'o', '\\u0111': 'd', "
    u"'\\u0110': 'd', '\\u0142': 'l', '\\u0141': 'l', '\\u0131': 'i'};",
    u"  var fold = function (s) {",
    u"    return s.normalize('NFKD').replace(/\\p{M}/gu, '')",
    u"      .replace(/[\\u00df\\u1e9e\\u00e6\\u00c6\\u0153\\u0152\\u00f8\\u00d8\\u0111"
    u"\\u0110\\u0142\\u0141\\u0131]/g, function (c) { return plain[c]; })",
    u"      .toLowerCase().replace(/\\u03c2/g, '\\u03c3');",
    u"  };",
    u"  var terms = Array.prototype.slice.call(document.querySelectorAll('dl.entries > dt'));",
    u"  var groups = Array.prototype.slice.call(document.querySelectorAll('section.group'));",
    u"  var entries = null;",
    u"  function read() {",
    u"    entries = terms.map(function (dt) {",
    u"      var parts = [dt], text = dt.querySelector('.term').textContent;",
    u"      for (var n = dt.nextElementSibling; n && n.tagName === 'DD'; n = n.nextElementSibling) "
    u"{",
    u"        parts.push(n);",
    u"        if (!n.classList.contains('date')) text += ' ' + n.textContent;",
    u"      }",
    u"      return {parts: parts, key: fold(text)};",
    u"    });",
    u"  }",
    u"  function narrow() {",
    u"    if (!entries) read();",
    u"    var wanted = fold(input.value.trim()), count = 0;",
    u"    entries.forEach(function (e) {",
    u"      var hit = !wanted || e.key.indexOf(wanted) >= 0;",
    u"      if (hit) count++;",
    u"      e.parts.forEach(function (p) { p.hidden = !hit; });",
    u"    });",
    u"    groups.forEach(function (g) { g.hidden = !g.querySelector('dt:not([hidden])'); });",
    u"    shown.textContent = wanted ? count + ' of ' + entries.length + ' entries' : '';",
    u"  }",
    u"  input.addEventListener('input', narrow);",
    u"})();",
};

// The ids of the page's own markup that a term's anchor name could be:
// the search box's, and those of the letter and category groups.
const std::string_view SearchIds[] = {"search", "q", "shown"};
// The same prefixes are written out again where the groups are opened and the category links are
// made, so a change has to be made in all those places.
constexpr std::string_view LetterId = "letter-";
constexpr std::string_view CategoryId = "category-";

// Asked while the records are still being read, before the groups are known, so it goes by the
// prefix alone and takes in too much: "letter-press" passes here and is turned down later by
// isPageId. Leaving out a name the page does use would let an entry repeat that id.
bool mayBePageId(std::string_view name)
{
    return std::find(std::begin(SearchIds), std::end(SearchIds), name) != std::end(SearchIds) ||
           name.starts_with(LetterId) || name.starts_with(CategoryId);
}

// The user's short date with the year in full, as the window's date boxes
// show it: "12/22/26" in en_US becomes "12/22/2026".
QString fullYearDate(const QDate& date)
{
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // The test keeps a format that already has four letters from being doubled to eight, since
    // replace() would find "yy" twice in "yyyy".
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(date, format);
}

// Appends the definition with each of its line breaks (CR LF, LF or CR) as
// a break the browser shows, and the text after it on a line of its own.
void appendWithBreaks(std::string& out, std::string_view text)
{
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The first comparison dismisses ordinary ASCII text at once. Where char is signed, the
        // bytes of other letters are negative and are dismissed by the second part.
        if (c > '\r' || (c != '\n' && c != '\r'))
            continue;
        out.append(text.substr(from, i - from));
        out.append("<br>\r\n");
        // CR LF is one break: "a", CR, LF, "b" becomes two lines, not three.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        from = i + 1;
    }
    out.append(text.substr(from));
}

} // namespace

// Percent-encodes an anchor name for use after "#" in a link; the browser decodes it when it looks
// for the id. Letters, digits and "-_.~" stay, and other bytes become "%" and two digits: "a b"
// gives "a%20b" and "é" gives "%C3%A9". Quotes, "&" and "<" are encoded as well, so the result
// goes into an attribute without further escaping.
void appendFragment(std::string& out, std::string_view anchor)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (const char c : anchor) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(Digits[byte >> 4]);
            out.push_back(Digits[byte & 0x0F]);
        }
    }
}

// Copies the text in runs between the characters that need a reference. entryIdIn turns exactly
// these five references back when it recovers a name, so a reference added or respelled here has
// to be added there too, or the recovered name differs from the one that was hashed.
void appendEscapedHtml(std::string& out, std::string_view text)
{
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* reference = nullptr;
        switch (text[i]) {
        case '&':
            reference = "&amp;";
            break;
        case '<':
            reference = "&lt;";
            break;
        case '>':
            reference = "&gt;";
            break;
        case '"':
            reference = "&quot;";
            break;
        case '\'':
            reference = "&#39;";
            break;
        default:
            continue;
        }
        out.append(text.substr(start, i - start));
        out.append(reference);
        start = i + 1;
    }
    out.append(text.substr(start));
}

QString termInitial(const QString& term)
{
    if (term.isEmpty())
        return {};
    // A character outside the basic plane takes two QChars; cutting between them would leave half
    // a character.
    const qsizetype firstLength = term.at(0).isHighSurrogate() && term.size() > 1 ? 2 : 1;
    // Decomposing puts the base letter ahead of its accents, and taking just the first character
    // drops them: "éclair" is filed under "E", together with "egg".
    const QString base = term.left(firstLength).normalized(QString::NormalizationForm_D);
    const qsizetype baseLength = base.at(0).isHighSurrogate() && base.size() > 1 ? 2 : 1;
    return base.left(baseLength).toUpper();
}

// now_ is read from the member context_, as the parameter has been moved from by then; context_
// therefore has to be declared ahead of now_ in the class.
ModernPageWriter::ModernPageWriter(const Database& database, RecordSet& noteSet,
                                   PageOptions options, PageContext context, LineSink& sink,
                                   QString language)
    : database_(database), noteSet_(noteSet), options_(std::move(options)),
      context_(std::move(context)), now_(WallClock::of(context_.now)), sink_(sink),
      language_(std::move(language)), collator_(glossaryCollator()), ids_(mayBePageId)
{
}

ModernPageWriter::~ModernPageWriter() = default;

void ModernPageWriter::writePage()
{
    writeHead();
    // One walk reads the records: it gathers the indexes, which come first,
    // and sets the entries aside.
    readRecords();
    // Needs the finished walk, which tells the page order and which letters and headings exist. It
    // has to come before the indexes, whose links can carry an id's number, and before
    // writeEntries, which lets go of the stored lines this reads names from.
    assignIds();
    writeIndexes();
    writeEntries();
    if (options_.byCategory) {
        // As after the designed page: the main window's set, sorted by term.
        noteSet_ = database_.openRecordSet(QStringLiteral("TPNote"),
                                           SortOrder::parse(u"ShortDesc, Note830"),
                                           Database::Keys::AtFirstUse);
    }
    writeFooter();
}

void ModernPageWriter::writeHead()
{
    const QString title = QString::fromStdString(escaped(options_.title));
    // The colour names are looked up, not copied into the style: what is written is "#" and six
    // digits made anew from the channels, and an unknown name ends as light grey.
    const Rgb background = Rgb::of(htmlColorHex(options_.backgroundColour));
    const Rgb text = Rgb::of(htmlColorHex(options_.textColour));
    const auto [darkBackground, darkText] = darkScheme(background, text);
    line(u"<!DOCTYPE html>");
    line(QStringLiteral("<html lang=\"") + QString::fromStdString(escaped(language_)) +
         QStringLiteral("\">"));
    line(u"<head>");
    line(u"<meta charset=\"utf-8\">");
    line(u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    line(QStringLiteral("<title>") + title + QStringLiteral("</title>"));
    line(u"<style>");
    // --line is mixed from the other two, so the dark rule below has to replace only those and the
    // lines follow.
    line(QStringLiteral(":root{color-scheme:light dark;--bg:%1;--fg:%2;"
                        "--line:color-mix(in srgb,var(--fg) 35%,var(--bg))}")
             .arg(background.text(), text.text()));
    line(QStringLiteral("@media (prefers-color-scheme:dark){:root{--bg:%1;--fg:%2}}")
             .arg(darkBackground, darkText));
    for (const char16_t* rule : StyleSheet)
        line(QStringView(rule));
    line(u"</style>");
    line(u"</head>");
    // Only the exact value 1 gives bold terms; the class switches on the ".bold-terms .term" rule
    // of the style.
    line(context_.boldTerms == 1 ? u"<body class=\"bold-terms\">" : u"<body>");
    line(u"<header>");
    line(QStringLiteral("<h1>") + title + QStringLiteral("</h1>"));
    // Without a valid clock time the date text handed in with the context is shown as it is.
    const QString today =
        context_.now.isValid() ? fullYearDate(context_.now.date()) : context_.todayDate;
    line(QStringLiteral("<p class=\"updated\">Last update: ") +
         QString::fromStdString(escaped(today)) + QStringLiteral("</p>"));
    line(u"</header>");
    line(u"<main>");
}

// The first code point alone decides the initial, so the result is cached by it, and a long
// glossary pays for the decomposition once per distinct first character. The reference returned
// points into the cache; the callers are done with it before they ask for another.
const QString& ModernPageWriter::initialOf(std::string_view term)
{
    const char32_t first = firstCodePoint(term);
    auto found = initialCache_.find(first);
    if (found == initialCache_.end()) {
        const QString text = first == 0 ? QString() : QString::fromUcs4(&first, 1);
        found = initialCache_.insert(first, termInitial(text));
    }
    return *found;
}

void ModernPageWriter::readRecords()
{
    // Clears what the walk gathers and makes the id list and the entry store anew, once the number
    // of records is known. Nothing from a previous start is left in the indexes or in the entry
    // numbers.
    const auto start = [this](qint64 records) {
        initials_.clear();
        seenInitials_.clear();
        headings_.clear();
        seenHeadings_.clear();
        haveHeading_ = false;
        currentInitial_.clear();
        openedInitials_.clear();
        groupOpen_ = false;
        ids_ = EntryIds(mayBePageId);
        ids_.reserve(records);
        // By category the entries are made on the sorter's thread, and by
        // term on the walk's: appendEntry uses state of its own alone. An
        // entry whose id needs a number is read back alone, to be given it.
        entries_ = std::make_unique<PageEntries>(
            database_, sink_, options_.byCategory, records,
            [this](const StoredRecord& record, std::string& lines) {
                // The term is read once here and used by both calls below. A letter heading is put
                // into the same lines ahead of the entry, so it travels with the entry it
                // precedes.
                entryTerm_.clear();
                record.appendText(entryTerm_, Field::ShortDesc);
                // By term the entries come in the page's order, so their
                // letter groups are known as they are read.
                if (!options_.byCategory)
                    startLetterGroup(entryTerm_, lines);
                appendEntry(record, lines);
            },
            true);
    };
    const PageVisit visit = [this](const StoredRecord& record, bool listed) {
        term_.clear();
        record.appendText(term_, Field::ShortDesc);
        // The same conversion as in appendEntry, so the name hashed here is the one that stands in
        // the entry's id.
        idAnchor_ = term_;
        convertAnchor(idAnchor_, 0);
        // The indexes come before ids_.add: until then ids_.count() is this record's own number,
        // and afterwards it would be the next one's. A record that is not listed is still added to
        // both ids_ and entries_, which keeps their numbering in step.
        if (listed)
            addToIndexes(record);
        ids_.add(idAnchor_);
        entries_->add(record);
    };
    walkPageRecords(database_, noteSet_, options_.byCategory, context_.recCount, now_, report_,
                    start, visit);
    // Stable, so initials the collation takes for equal stay in the order they were met.
    std::stable_sort(initials_.begin(), initials_.end(), [this](const auto& a, const auto& b) {
        return collator_.compare(a.initial, b.initial) < 0;
    });
    // Numbered only after the walk, because a heading met late may stand ahead of earlier ones.
    // The index links and the headings on the page both use these numbers.
    int number = 0;
    for (auto& heading : headings_)
        heading.second = ++number;
}

void ModernPageWriter::addToIndexes(const StoredRecord& record)
{
    if (options_.byCategory) {
        // Each heading's first texts as stored; the index keeps the first of
        // those the sort takes for one.
        std::string& key = scratch_;
        key.clear();
        appendHeadingKey(key, record);
        // A quick filter: a heading spelled as before costs one lookup, and only a new spelling is
        // converted and offered to headings_, where an equal heading already there stays as it is.
        if (seenHeadings_.insert(key).second) {
            const auto [category, subcategory] = headingTexts(key);
            headings_.try_emplace({QString::fromUtf8(category), QString::fromUtf8(subcategory)}, 0);
        }
    }
    const QString& initial = initialOf(term_);
    // A record without a term has no initial and adds nothing to the letters. Otherwise the first
    // listed record with an initial is remembered; by category the letter's link leads to that
    // entry, while by term it leads to the letter's group.
    if (initial.isEmpty() || seenInitials_.contains(initial))
        return;
    seenInitials_.insert(initial);
    initials_.push_back(Initial{initial, idAnchor_, ids_.count()});
}

// The exact answer behind mayBePageId's broad one. It depends on the letters opened and the
// headings numbered during the walk, so it holds only once readRecords is done.
bool ModernPageWriter::isPageId(std::string_view name) const
{
    if (std::find(std::begin(SearchIds), std::end(SearchIds), name) != std::end(SearchIds))
        return true;
    if (!options_.byCategory && name.starts_with(LetterId)) {
        // The first group of each letter has an id.
        const QString initial = QString::fromUtf8(name.substr(LetterId.size()));
        return openedInitials_.contains(initial);
    }
    if (options_.byCategory && name.starts_with(CategoryId)) {
        // The headings are numbered from 1.
        const std::string_view digits = name.substr(CategoryId.size());
        size_t number = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The number is turned back into text because only the plain spelling is an id: with three
        // headings "category-3" is one, while "category-03" and "category-4" are not.
        return error == std::errc() && end == digits.data() + digits.size() && number >= 1 &&
               number <= headings_.size() && std::to_string(number) == digits;
    }
    return false;
}

void ModernPageWriter::assignIds()
{
    const std::vector<quint32>& order = entries_->pageOrder();
    ids_.assign([this](std::string_view name) { return isPageId(name); }, order,
                [this](std::uint32_t entry) {
                    // The name is taken from the entry's stored lines, not from the database
                    // again. By term a letter heading may come first in them; entryIdIn looks for
                    // the dt, so the heading's id is passed over.
                    const QByteArrayView lines = entries_->entry(entry);
                    return entryIdIn(std::string_view(lines.data(), size_t(lines.size())));
                });
}

void ModernPageWriter::writeIndexes()
{
    // The box starts out hidden and the script reveals it, so a browser without scripts shows no
    // dead search field. Its ids are those in SearchIds and in the script, and all three have to
    // agree.
    line(u"<div class=\"search\" id=\"search\" role=\"search\" hidden>");
    line(u"<label for=\"q\">Search the entries</label>");
    line(u"<input type=\"search\" id=\"q\" autocomplete=\"off\" spellcheck=\"false\">");
    line(u"<p id=\"shown\" aria-live=\"polite\"></p>");
    line(u"</div>");
    line(u"<nav aria-label=\"Letters\">");
    line(u"<ul class=\"letters\">");
    // By term the name matches the id of the letter's first group. By category it is the anchor of
    // the initial's first entry with any number it was given: "pear" with suffix 2 becomes
    // "pear-2".
    const auto target = [this](const Initial& initial) {
        if (!options_.byCategory)
            return std::string(LetterId) + utf8(initial.initial);
        // The id of the initial's first entry.
        const std::uint32_t number = ids_.suffix(initial.entry);
        return number == 0 ? initial.anchor : initial.anchor + '-' + std::to_string(number);
    };
    std::string& item = buffer_;
    const auto link = [&](const Initial& initial) {
        item = "<li><a href=\"#";
        appendFragment(item, target(initial));
        item.append("\">");
        appendEscapedHtml(item, utf8(initial.initial));
        item.append("</a></li>");
        line(item);
    };
    // All 26 letters are shown, the missing ones struck through, so the row looks alike for every
    // glossary.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const QString name(QChar::fromLatin1(letter));
        const auto present =
            std::find_if(initials_.begin(), initials_.end(),
                         [&](const auto& initial) { return initial.initial == name; });
        if (present != initials_.end())
            link(*present);
        else
            line(QStringLiteral("<li><span class=\"absent\" title=\"No entries\">%1</span></li>")
                     .arg(name));
    }
    // Digits, other scripts and whatever else is not A to Z follow after Z, in the collated order
    // from readRecords.
    for (const auto& initial : initials_) {
        const bool latin = initial.initial.size() == 1 && initial.initial.at(0) >= u'A' &&
                           initial.initial.at(0) <= u'Z';
        if (!latin)
            link(initial);
    }
    line(u"</ul>");
    line(u"</nav>");
    if (options_.byCategory) {
        line(u"<nav aria-label=\"Categories\">");
        line(u"<ul class=\"categories\">");
        for (const auto& [heading, number] : headings_) {
            item = "<li><a href=\"#category-" + std::to_string(number) + "\">";
            appendEscapedHtml(item, utf8(headingText(heading.category, heading.subcategory)));
            item.append("</a></li>");
            line(item);
        }
        line(u"</ul>");
        line(u"</nav>");
    }
}

// Ends the group before it, so callers need not. It appends to `lines` and does not write to the
// sink, because by term the heading is stored together with an entry. An empty id leaves the
// attribute out. The text is built in scratch_, whose earlier contents are lost.
void ModernPageWriter::openGroup(const QString& heading, const QString& id, std::string& lines)
{
    closeGroup(lines);
    writeHtmlLine(lines, "<section class=\"group\">");
    std::string& text = scratch_;
    text = "<h2";
    if (!id.isEmpty()) {
        text.append(" id=\"");
        appendEscapedHtml(text, utf8(id));
        text.append("\"");
    }
    text.append(">");
    appendEscapedHtml(text, utf8(heading));
    text.append("</h2>");
    writeHtmlLine(lines, text);
    writeHtmlLine(lines, "<dl class=\"entries\">");
    groupOpen_ = true;
}

void ModernPageWriter::closeGroup(std::string& lines)
{
    // Nothing is open before the first group or on a page without entries; closing tags there
    // would have no partner.
    if (!groupOpen_)
        return;
    writeHtmlLine(lines, "</dl>");
    writeHtmlLine(lines, "</section>");
    groupOpen_ = false;
}

void ModernPageWriter::startLetterGroup(std::string_view term, std::string& lines)
{
    const QString& initial = initialOf(term);
    // The groupOpen_ test matters for the first entry: if it has no term, its empty initial equals
    // the cleared currentInitial_, and without the test it would stand outside any list.
    if (groupOpen_ && initial == currentInitial_)
        return;
    currentInitial_ = initial;
    // A letter the collation brings back later starts a group without an id.
    const bool first = !initial.isEmpty() && !openedInitials_.contains(initial);
    openedInitials_.insert(initial);
    // Entries without a term go under a dash with no id, as no letter link leads to them.
    openGroup(initial.isEmpty() ? QStringLiteral("\u2014") : initial,
              first ? QStringLiteral("letter-") + initial : QString(), lines);
}

void ModernPageWriter::writeEntries()
{
    std::string& lines = entryLines_;
    lines.clear();
    rememberedCategory_.clear();
    rememberedSubcategory_.clear();
    haveHeading_ = false;
    // By term the letter groups were opened among the entries' lines.
    if (options_.byCategory)
        groupOpen_ = false;
    // Entries can arrive several to a block. The function passed last names those that need a
    // number, so that they come alone; when no id has a number, an empty function is passed
    // instead.
    entries_->visitInPageOrder(
        [&](const auto* heading, std::span<const quint32> numbers, QByteArrayView entry) {
            // Headings compare as the sort does: "Fruit" and "fruit" share one.
            if (heading) {
                const QString category = QString::fromUtf8(heading->first);
                const QString subcategory = QString::fromUtf8(heading->second);
                // haveHeading_ is needed for the first heading: with category and subcategory both
                // empty it equals the cleared remembered texts, and "(No category)" would not be
                // written.
                if (!haveHeading_ || collator_.compare(category, rememberedCategory_) != 0 ||
                    collator_.compare(subcategory, rememberedSubcategory_) != 0) {
                    rememberedCategory_ = category;
                    rememberedSubcategory_ = subcategory;
                    haveHeading_ = true;
                    // A heading that no listed record brought into the index has no number, and
                    // its section gets no id.
                    const auto found = headings_.find({category, subcategory});
                    lines.clear();
                    openGroup(headingText(category, subcategory),
                              found == headings_.end()
                                  ? QString()
                                  : QStringLiteral("category-%1").arg(found->second),
                              lines);
                    sink_.writeUtf8Lines(QByteArrayView(lines));
                }
            }
            // A block of several entries goes out unchanged; a suffix can only be looked up for a
            // block with one number.
            const std::uint32_t number = numbers.size() == 1 ? ids_.suffix(numbers[0]) : 0;
            if (number == 0) {
                sink_.writeUtf8Lines(entry);
                return;
            }
            lines.clear();
            appendWithIdSuffix(lines, std::string_view(entry.data(), size_t(entry.size())), number);
            sink_.writeUtf8Lines(QByteArrayView(lines));
        },
        ids_.anyNumbered() ? [this](quint32 entry) { return ids_.suffix(entry) != 0; }
                           : std::function<bool(quint32)>());
    entries_.reset();
    lines.clear();
    // By term groupOpen_ still tells of the last letter group opened during the walk, and its end
    // is written here.
    closeGroup(lines);
    sink_.writeUtf8Lines(QByteArrayView(lines));
}

// The lines of one entry, each ended by CR LF; entryTerm_ holds its term.
// It uses no state but its own, as it may run on another thread than the
// walk.
void ModernPageWriter::appendEntry(const StoredRecord& record, std::string& lines)
{
    // The designed page's anchor name, escaped for the attribute.
    std::string& name = entryAnchorName_;
    name = entryTerm_;
    convertAnchor(name, 0);
    // The name is needed in two encodings: references for the id, percent codes for the link. An
    // "&" in it is "&amp;" in the one and "%26" in the other, and the browser reads both as the
    // same name.
    entryAnchor_.clear();
    appendEscapedHtml(entryAnchor_, name);

    std::string& text = entryText_;
    // appendWithIdSuffix and entryIdIn search for the exact texts <dt id=" and href="#, the id
    // ahead of the link. Another attribute before the id, or another order, would leave a clashing
    // entry without its number.
    text.assign("<dt");
    if (!entryTerm_.empty())
        text.append(" id=\"").append(entryAnchor_).append("\"");
    text.append("><span class=\"term\">");
    appendEscapedHtml(text, entryTerm_);
    text.append("</span>");
    // A flag that cannot be read counts as not new.
    if (readableFlag(record, Field::NewFlag).value_or(false))
        text.append("<span class=\"new\">new</span>");
    if (!entryTerm_.empty()) {
        text.append("<a class=\"mark\" href=\"#");
        appendFragment(text, name);
        text.append("\" aria-label=\"Link to this entry\">#</a>");
    }
    text.append("</dt>");
    writeHtmlLine(lines, text);

    // The definition as the designed page writes it: its markup is markup,
    // every double quote an apostrophe.
    text.assign("<dd>");
    const size_t definitionAt = text.size();
    record.appendText(text, Field::Note830);
    // Starts behind the <dd> tag and changes the text in place, which keeps its length.
    std::replace(text.begin() + qsizetype(definitionAt), text.end(), '"', '\'');
    // Most definitions hold no line break.
    const size_t definitionLength = text.size() - definitionAt;
    // Searching first spares a definition without breaks the copy. The others are copied out,
    // because appendWithBreaks cannot read from the string it is appending to.
    if (std::memchr(text.data() + definitionAt, '\n', definitionLength) ||
        std::memchr(text.data() + definitionAt, '\r', definitionLength)) {
        std::string& definition = entryDefinition_;
        definition.assign(text, definitionAt);
        text.resize(definitionAt);
        appendWithBreaks(text, definition);
    }
    text.append("</dd>");
    writeHtmlLine(lines, text);

    const std::optional<WallClock> entered = readableDate(record, Field::EntryDate);
    if (!entered)
        return;
    // The line of the last date is kept, so a run of entries with the same date formats it once.
    if (entered->date != lastDate_) {
        lastDate_ = entered->date;
        lastDateText_ = "<dd class=\"date\">Date: ";
        appendEscapedHtml(lastDateText_, utf8(fullYearDate(lastDate_)));
        lastDateText_.append("</dd>");
    }
    writeHtmlLine(lines, lastDateText_);
}

void ModernPageWriter::writeFooter()
{
    line(u"</main>");
    line(u"<footer>");
    line(QStringLiteral("<p>This file created by ") +
         QString::fromStdString(escaped(context_.appTitle)) + QStringLiteral("</p>"));
    line(u"</footer>");
    // The script stands after the entries because it looks up the search box and gathers the terms
    // and groups as soon as it runs; in the head it would find none of them.
    line(u"<script>");
    for (const char16_t* text : Script)
        line(QStringView(text));
    line(u"</script>");
    line(u"</body>");
    line(u"</html>");
}

} // namespace dexil
