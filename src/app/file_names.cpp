/*
 * Cuts a path down to its base name, using a 1-based character search in which 0 means not found.
 */
#include "file_names.h"

namespace dexil {

qsizetype Find_Char(const QString& text, const QString& character)
{
    if (character.size() != 1)
        return 0;
    return text.indexOf(character.front()) + 1;
}

QString Base_Name(const QString& path)
{
    const QString bare = path.trimmed();
    // Without a separator both searches give -1, so mid(0) keeps the whole text.
    const qsizetype lastSeparator =
        std::max(bare.lastIndexOf(QLatin1Char('/')), bare.lastIndexOf(QLatin1Char('\\')));
    const QString name = bare.mid(lastSeparator + 1);
    const qsizetype dot = Find_Char(name, QStringLiteral("."));
    // In "TERMS.MDB" the dot is at 6 and left(5) gives "TERMS"; in ".mdb" it is at 1 and the name
    // is empty.
    return dot == 0 ? name : name.left(dot - 1);
}

} // namespace dexil
