#include "dl_scanner.h"

#include "list_scan.h"

#include <string>

namespace dexil {

namespace listscan {

bool isTagName(View<char16_t> tag, QStringView name)
{
    // Compared in capitals without making an upper-case copy. The names
    // are ASCII, so an ASCII letter matches its capital directly and only a
    // tag holding other characters goes to the full comparison.
    if (qsizetype(tag.size()) != name.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t c = tag[size_t(i)];
        if (c >= 0x80)
            return QStringView(tag.data(), qsizetype(tag.size()))
                       .compare(name, Qt::CaseInsensitive) == 0;
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - (u'a' - u'A'));
        if (c != name[i].unicode())
            return false;
    }
    return true;
}

namespace {

// A name in UTF-8 as text; a byte-order mark that starts it is a character
// of it, as it is of the line it came from.
QString decodedName(View<char> tag)
{
    constexpr View<char> Mark = "\xEF\xBB\xBF";
    QString text;
    while (tag.substr(0, Mark.size()) == Mark) {
        text += QChar(0xFEFF);
        tag.remove_prefix(Mark.size());
    }
    return text + QString::fromUtf8(tag.data(), qsizetype(tag.size()));
}

} // namespace

bool isTagName(View<char> tag, QStringView name)
{
    const auto other = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    if (qsizetype(tag.size()) != name.size()) {
        // Only a name with other characters can still be the same text.
        for (char c : tag) {
            if (other(c))
                return isTagName(viewOf(decodedName(tag)), name);
        }
        return false;
    }
    for (qsizetype i = 0; i < name.size(); ++i) {
        char c = tag[size_t(i)];
        if (other(c))
            return isTagName(viewOf(decodedName(tag)), name);
        if (c >= 'a' && c <= 'z')
            c = char(c - ('a' - 'A'));
        if (char16_t(c) != name[i].unicode())
            return false;
    }
    return true;
}

} // namespace listscan

qsizetype findChar(QStringView s, char16_t c, qsizetype from)
{
    return listscan::find<char16_t>(listscan::viewOf(s), c, from);
}

ScannedTag scanTag(qsizetype& curpos, QStringView s)
{
    ScannedTag tag;
    std::u16string scratch;
    const listscan::View<char16_t> name =
        listscan::readTag<char16_t>(curpos, listscan::viewOf(s), scratch, tag.closed);
    tag.name = QStringView(name.data(), qsizetype(name.size())).toString();
    return tag;
}

bool isTag(const QString& tag, QStringView name)
{
    return listscan::isTagName(listscan::viewOf(tag), name);
}

int collectText(qsizetype& pos, QStringView s, QString& text,
                std::initializer_list<QStringView> stops)
{
    std::u16string scratch;
    return listscan::collect<char16_t>(pos, listscan::viewOf(s), text, stops, scratch);
}

ScannedText scanText(qsizetype& pos, QStringView s, QStringView stag)
{
    ScannedText scanned;
    scanned.stopMet = collectText(pos, s, scanned.text, {stag}) >= 0;
    return scanned;
}

} // namespace dexil
