#include "dl_scanner.h"

namespace dexil {

void GetTag(qsizetype& curpos, QStringView s, QString& tag, bool& TagDone)
{
    tag.clear();
    ++curpos;
    const qsizetype from = curpos - 1;
    const qsizetype close = s.indexOf(u'>', from);
    const QStringView name = s.mid(from, close < 0 ? -1 : close - from);
    if (name.contains(u'<')) {
        for (QChar c : name) {
            if (c != u'<')
                tag += c;
        }
    } else {
        tag = name.toString();
    }
    if (close >= 0) {
        curpos = close + 2;
        TagDone = true;
    }
}

bool isTag(const QString& tag, QStringView name)
{
    // Compared in capitals without making an upper-case copy: the names that
    // matter hold no letter whose capital differs from its case fold.
    return tag.size() == name.size() && QStringView(tag).compare(name, Qt::CaseInsensitive) == 0;
}

int collectText(qsizetype& pos, QStringView s, QString& text,
                std::initializer_list<QStringView> stops)
{
    const qsizetype last = s.size();
    qsizetype at = pos;
    QString tag;
    while (at <= last) {
        const qsizetype open = s.indexOf(u'<', at - 1);
        if (open < 0) {
            text += s.mid(at - 1);
            break;
        }
        text += s.mid(at - 1, open - (at - 1));
        at = open + 1;
        bool closed = false;
        GetTag(at, s, tag, closed);
        int index = 0;
        for (QStringView stop : stops) {
            if (isTag(tag, stop)) {
                pos = at;
                return index;
            }
            ++index;
        }
        text += u'<';
        if (isTag(tag, u"B") || isTag(tag, u"/B")) {
            if (!closed) {
                // No ">" to go on to: the rest of the line is the tag, taken once.
                text += s.mid(open + 1);
                break;
            }
            // The scan goes on at the ">", which is then kept like any character.
            text += tag;
            at -= 1;
        } else {
            text += tag;
        }
    }
    return -1;
}

void GetText(qsizetype& pos, QStringView s, QString& mytext, bool& DDone, const QString& stag)
{
    if (collectText(pos, s, mytext, {QStringView(stag)}) >= 0)
        DDone = true;
}

} // namespace dexil
