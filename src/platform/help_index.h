#pragma once

#include "platform/help_file.h"

#include <QList>
#include <QString>

namespace dexil {

// One line of the help's keyword list.
struct HelpIndexEntry {
    // What the list shows: the keyword, followed by the topic's title in
    // brackets when the keyword leads to more than one topic.
    QString text;
    QString keyword;
    QString topicId;
    bool operator==(const HelpIndexEntry&) const = default;
};

// Every keyword of every topic, sorted without regard to letter case.
// Topics without an id cannot be shown and are left out.
QList<HelpIndexEntry> helpIndex(const QList<HelpTopic>& topics);

// Whether an entry is listed while the user has typed `typed`: its keyword
// begins with the typed text, letter case and leading blanks not counting.
bool matchesTyped(const HelpIndexEntry& entry, const QString& typed);

} // namespace dexil
