#pragma once

#include "platform/dexil_error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace dexil {

// The help file, "dexil.hlp" beside the template Dexil ships, is an HTML page in
// UTF-8 that the help window shows as it is. Topics are found by their
// headings:
//
//   <h2 id="printing" data-keywords="printing; print file; reports">Printing</h2>
//
// - every <h2> starts a topic and ends the one before it; its id is the
//   topic's anchor and its text (tags left out, character references
//   decoded) is the topic's title;
// - data-keywords lists the topic's search keywords, separated by ';';
// - links between topics are written href="#id";
// - the contents are the beginning of the file;
// - HTML comments are not read, so the file can document itself in one.
// Attributes may stand in any order and be quoted with " or '; tag and
// attribute names are read in any letter case.
struct HelpTopic {
    QString id;
    QString title;
    QStringList keywords;
    bool operator==(const HelpTopic&) const = default;
};

struct HelpDocument {
    QString html;
    // In the order of the file.
    QList<HelpTopic> topics;
    // Every id given to an element, a topic's heading or any other.
    QStringList anchors;
    // The targets of the links within the file, href="#x", without the '#'.
    QStringList internalLinks;
};

// The document, or the failure that says why there is none.
struct HelpFileResult {
    HelpDocument document;
    std::optional<DexilError> failure;
    bool ok() const { return !failure; }
};

// Reads the help file. Every failure (a missing or unreadable file, text that
// is not UTF-8, a file without topics) has a text of the form
// "The help file PATH could not be read: REASON."
HelpFileResult readHelpFile(const QString& path);

// Reads help text already in memory; a failure is the reason alone.
HelpFileResult parseHelpText(const QString& html);

// What is wrong with a help file that still reads: topics without an id, a
// title or keywords, an id given twice, links to no id. Empty when all is
// well.
QStringList helpFileProblems(const HelpDocument& document);

// The text of some HTML: tags left out, character references decoded,
// white space run together.
QString plainTextOf(const QString& html);

} // namespace dexil
