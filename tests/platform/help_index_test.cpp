/*
 * Checks the index that helpIndex builds from the keywords of help topics, and the filter,
 * matchesTyped, that decides which entries stay listed while a reader types.
 */
#include "platform/help_index.h"

#include <gtest/gtest.h>

namespace dexil {

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay
// outside the unnamed namespace below.
void PrintTo(const HelpIndexEntry& entry, std::ostream* os)
{
    *os << "{\"" << entry.text.toStdString() << "\" " << entry.keyword.toStdString() << " #"
        << entry.topicId.toStdString() << "}";
}

namespace {

TEST(HelpIndex, ListsEveryKeywordSortedWithoutRegardToCase)
{
    // The topic with an empty id adds nothing, so "lost" is missing below. "Exit" and "exit" come
    // from two topics and differ only in case, so both stay and carry their topic's title.
    const QList<HelpTopic> topics{
        {"print", "Printing", {"printing", "Print file", "reports"}},
        {"dates", "Dates", {"dates", "expiry date"}},
        {"", "Without an id", {"lost"}},
        {"exit", "Leaving Dexil", {"Exit", "quitting"}},
        {"messages", "Messages", {"exit", "errors"}},
    };
    const QList<HelpIndexEntry> expected{
        {"dates", "dates", "dates"},
        {"errors", "errors", "messages"},
        {"Exit (Leaving Dexil)", "Exit", "exit"},
        {"exit (Messages)", "exit", "messages"},
        {"expiry date", "expiry date", "dates"},
        {"Print file", "Print file", "print"},
        {"printing", "printing", "print"},
        {"quitting", "quitting", "exit"},
        {"reports", "reports", "print"},
    };
    EXPECT_EQ(helpIndex(topics), expected);
}

TEST(HelpIndex, AnEmptyListOfTopicsGivesAnEmptyIndex)
{
    EXPECT_TRUE(helpIndex({}).isEmpty());
}

TEST(HelpIndex, AnEntryIsListedWhileItsKeywordBeginsWithTheTypedText)
{
    // Only the keyword is searched: "Printing", found just in the title, does not match. Blanks
    // before the typed text are ignored, while two blanks inside it are not taken as one.
    const HelpIndexEntry entry{"Print file (Printing)", "Print file", "print"};
    const std::pair<const char*, bool> cases[] = {
        {"", true},        {"p", true},       {"P", true},          {"print", true},
        {"PRINT F", true}, {"  print", true}, {"print file", true}, {"print files", false},
        {"rint", false},   {"file", false},   {"Printing", false},  {"print  file", false},
    };
    for (const auto& [typed, listed] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(matchesTyped(entry, QString::fromUtf8(typed)), listed);
    }
}

} // namespace
} // namespace dexil
