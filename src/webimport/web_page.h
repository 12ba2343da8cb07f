#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace dexil {

// A page's text as UTF-8, for the HTML parser, and the encoding it was read in.
struct DecodedPage {
    QByteArray utf8;
    QString encoding; // "UTF-8", "UTF-16LE", "UTF-16BE", "Windows-1252" or the name declared
    // Set when the page declared an encoding that cannot be read, so that
    // another one was used.
    std::optional<QString> note;
};

// Decodes a page as a browser does: a byte-order mark first, then the
// encoding its <meta charset> or <meta http-equiv="Content-Type"> declares
// in its first 1024 bytes (ISO-8859-1 and ASCII read as Windows-1252), and
// otherwise UTF-8 when the bytes are valid UTF-8, else Windows-1252.
// Malformed sequences become U+FFFD.
DecodedPage decodePage(QByteArray page);

// One term of a definition list with its definition.
struct PageEntry {
    // The text of the <dt>: markup removed, whitespace collapsed, permalink
    // marks dropped, and a "<" or "&" that would read as markup escaped.
    // Empty for a <dd> that no <dt> comes before.
    QString term;
    // The <dd>: b, i, em, strong, code, br and links to http, https, mailto
    // or relative addresses kept; blocks turned into <br>; everything else
    // removed, scripts, styles and images with what they hold.
    QString definition;
    friend bool operator==(const PageEntry&, const PageEntry&) = default;
};

// The entries of every definition list of a page, nested ones included, in
// the order of the lists' starts. Several <dt> before one <dd> each get its
// definition; a <dt> with no <dd> gets an empty one; several <dd> after one
// term are joined by <br>. A list inside a <dd> gives records of its own and
// is left out of that definition.
struct PageDefinitions {
    std::vector<PageEntry> entries;
    qsizetype lists = 0; // the <dl> elements found
    QString encoding;
    std::optional<QString> encodingNote;
};

PageDefinitions readDefinitionLists(QByteArray page);
// The same, a large list parsed in pieces of about `pieceBytes` on a few
// threads, where the pieces give the same entries as one parse of the
// page; 0 parses the page whole.
PageDefinitions readDefinitionLists(QByteArray page, qsizetype pieceBytes);

} // namespace dexil
