/*
 * Folds text by two routes that have to give the same result. foldText decomposes the text and
 * walks it by code point, dropping marks, respelling some letters and folding case.
 * appendFoldedUtf8 sends a text there if it holds a byte of 0x80 or above, and folds pure ASCII
 * itself.
 */
#include "text_fold.h"

#include <QChar>

namespace dexil {

namespace {

bool isMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// Letters that stand alone in Unicode (no decomposition) but that a reader
// types as plain letters when looking for a word.
const char* plainSpelling(char32_t c)
{
    // Both cases are listed because the lookup runs before case folding; nullptr passes the letter
    // on to that step.
    switch (c) {
    case U'ß':
    case U'ẞ':
        return "ss";
    case U'æ':
    case U'Æ':
        return "ae";
    case U'œ':
    case U'Œ':
        return "oe";
    case U'ø':
    case U'Ø':
        return "o";
    case U'đ':
    case U'Đ':
        return "d";
    case U'ł':
    case U'Ł':
        return "l";
    case U'ı':
        return "i";
    default:
        return nullptr;
    }
}

void appendCodePoint(QString& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

} // namespace

QString foldText(QStringView text)
{
    // Decomposing first lets accents be dropped: É becomes E and U+0301, the mark is skipped and E
    // folds to e.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    const qsizetype size = decomposed.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = decomposed.at(i).unicode();
        // A high surrogate without its partner, even at the very end, is handled as a single unit.
        if (QChar::isHighSurrogate(c) && i + 1 < size && decomposed.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(decomposed.at(i).unicode(), decomposed.at(i + 1).unicode());
            ++i;
        }
        if (c == 0) {
            folded.append(u' ');
            continue;
        }
        if (isMark(c))
            continue;
        if (const char* plain = plainSpelling(c)) {
            folded.append(QLatin1StringView(plain));
            continue;
        }
        appendCodePoint(folded, QChar::toCaseFolded(c));
    }
    return folded;
}

std::string foldUtf8(std::string_view utf8)
{
    std::string folded;
    appendFoldedUtf8(folded, utf8);
    return folded;
}

void appendFoldedUtf8(std::string& out, std::string_view utf8)
{
    bool ascii = true;
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        out += foldText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))).toStdString();
        return;
    }
    // Earlier texts in `out` are already folded, so only the part from here on is changed.
    const size_t from = out.size();
    out.append(utf8);
    for (size_t i = from; i < out.size(); ++i) {
        char& c = out[i];
        // Decomposition, isMark and plainSpelling leave ASCII alone, so capitals and zero bytes
        // are all that foldText would change.
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        else if (c == '\0')
            c = ' ';
    }
}

} // namespace dexil
