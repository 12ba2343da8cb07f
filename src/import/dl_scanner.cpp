#include "dl_scanner.h"

#include <string_view>

namespace dexil {

qsizetype findChar(QStringView s, char16_t c, qsizetype from)
{
    if (from < 0)
        from = 0;
    if (from >= s.size())
        return -1;
    const std::u16string_view text(s.utf16(), size_t(s.size()));
    const size_t found = text.find(c, size_t(from));
    return found == std::u16string_view::npos ? -1 : qsizetype(found);
}

ScannedTag GetTag(qsizetype& curpos, QStringView s)
{
    ScannedTag tag;
    ++curpos;
    const qsizetype from = curpos - 1;
    const qsizetype close = findChar(s, u'>', from);
    const QStringView name = s.mid(from, close < 0 ? -1 : close - from);
    if (findChar(name, u'<') >= 0) {
        for (QChar c : name) {
            if (c != u'<')
                tag.name += c;
        }
    } else {
        tag.name = name.toString();
    }
    if (close >= 0) {
        curpos = close + 2;
        tag.closed = true;
    }
    return tag;
}

bool isTag(const QString& tag, QStringView name)
{
    // Compared in capitals without making an upper-case copy. The names
    // are ASCII, so an ASCII letter matches its capital directly and only a
    // tag holding other characters goes to the full comparison.
    if (tag.size() != name.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t c = tag[i].unicode();
        if (c >= 0x80)
            return QStringView(tag).compare(name, Qt::CaseInsensitive) == 0;
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - (u'a' - u'A'));
        if (c != name[i].unicode())
            return false;
    }
    return true;
}

int collectText(qsizetype& pos, QStringView s, QString& text,
                std::initializer_list<QStringView> stops)
{
    const qsizetype last = s.size();
    qsizetype at = pos;
    while (at <= last) {
        const qsizetype open = findChar(s, u'<', at - 1);
        if (open < 0) {
            text += s.mid(at - 1);
            break;
        }
        text += s.mid(at - 1, open - (at - 1));
        if (findChar(s, u'>', open) < 0) {
            // No ">" follows on the line, so this "<" starts no tag: it and
            // the rest of the line are text, taken once. Reading it as a tag
            // would take the rest again from every later "<".
            text += s.mid(open);
            break;
        }
        at = open + 1;
        const QString tag = GetTag(at, s).name;
        int index = 0;
        for (QStringView stop : stops) {
            if (isTag(tag, stop)) {
                pos = at;
                return index;
            }
            ++index;
        }
        text += u'<';
        text += tag;
        // After "B" and "/B" the scan goes on at the ">", which is then kept
        // like any character.
        if (isTag(tag, u"B") || isTag(tag, u"/B"))
            at -= 1;
    }
    return -1;
}

ScannedText GetText(qsizetype& pos, QStringView s, QStringView stag)
{
    ScannedText scanned;
    scanned.stopMet = collectText(pos, s, scanned.text, {stag}) >= 0;
    return scanned;
}

} // namespace dexil
