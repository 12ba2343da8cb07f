/*
 * Checks the small helpers around a shown record: character replacement in terms, the error
 * report, the reading and writing of dates, the key of the current record and the closing of a
 * set, table and database. The text helpers change their argument in place, so the tests compare
 * the variable after the call. Error reports go to a fake message service that keeps them for
 * counting.
 */
#include "fake_message_service.h"
#include "glossary_fixture.h"
#include "qt_printers.h"
#include "records/record_model.h"
#include "temp_folder.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace dexil;

namespace {

TEST(ReplChar, OverwritesSingleCharactersInPlaceAndNeverChangesTheLength)
{
    // Only a `find` of exactly one character has an effect, and only the first character of `repl`
    // is used: "xyz" turns "banana" into "bxnxnx". An empty `repl` changes nothing rather than
    // deleting.
    struct Case {
        QString find, repl, text, expected;
    } cases[] = {
        {"'", "_", "O'Brien's", "O_Brien_s"},
        {"ab", "_", "about a bag", "about a bag"},
        {"", "_", "text", "text"},
        {"a", "", "banana", "banana"},
        {"a", "xyz", "banana", "bxnxnx"},
        {"x", "_", "", ""},
    };
    for (Case& c : cases) {
        replChar(c.find, c.repl, c.text);
        EXPECT_EQ(c.text, c.expected);
    }
    // A NUL is an ordinary character inside a QString, so the length stays 3.
    QString withNul = QStringLiteral("a\"b");
    replChar(QStringLiteral("\""), QString(QChar(0)), withNul);
    EXPECT_EQ(withNul.size(), 3);
    EXPECT_EQ(withNul[1], QChar(0));
}

TEST(ConvShortDesc, TurnsApostrophesIntoUnderscoresAndRemovesQuotesAndGraves)
{
    const std::pair<QString, QString> cases[] = {
        {"O'Brien", "O_Brien"},
        {"say \"hi\"", "say hi"},
        {"He's \"the\" best", "He_s the best"},
        {"`backtick", "backtick"},
        {"plain term", "plain term"},
        {"\"\"``", ""},
    };
    // Binds by value, so each pass changes a copy and the const table stays as it is.
    for (auto [text, expected] : cases) {
        convShortDesc(text);
        EXPECT_EQ(text, expected);
        EXPECT_FALSE(text.contains(QChar(0)));
    }
}

TEST(ShowError, BuildsTheThreeLineReportAndStaysSilentForDuplicatesAndEmptyValues)
{
    const DexilError mismatch(13, "Type mismatch", "Dexil.Dates");
    EXPECT_EQ(errorReport(mismatch, "abacus"), "Error: 13 Type mismatch\nKey: abacus\nDexil.Dates");

    test::FakeMessageService messages;
    showError(messages, mismatch, "abacus");
    // The three silent numbers must add no message, which leaves the one from the mismatch.
    for (int silent : {0, ErrorNumber::Duplicate, ErrorNumber::InvalidNull})
        showError(messages, DexilError(silent, "quiet", "x"), "k");
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "Error: 13 Type mismatch\nKey: abacus\nDexil.Dates");
}

TEST(FmtDateOfAField, AnEmptyValueIsTheSilentEmptyValueError)
{
    try {
        fmtDate(QVariant());
        FAIL();
    } catch (const DexilError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::InvalidNull);
        EXPECT_FALSE(isReportedError(error.number()));
    }
    EXPECT_EQ(fmtDate(QVariant(QDateTime(QDate(2001, 1, 5), QTime(9, 0)))), "1/5/2001");
    // A text is read as the program writes dates, never in the user's locale.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    EXPECT_EQ(fmtDate(QVariant(QStringLiteral("3/5/1997"))), "3/5/1997");
    EXPECT_EQ(dateValue(QVariant(QStringLiteral("1997-03-05 14:30:45"))),
              QDateTime(QDate(1997, 3, 5), QTime(14, 30, 45)));
    EXPECT_EQ(dateValue(QVariant(QDate(1997, 3, 5))), QDateTime(QDate(1997, 3, 5), QTime(0, 0)));
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // later.
    QLocale::setDefault(QLocale::system());
}

TEST(CurrentKeyAndCloseDb, ReportTheShownTermAndCloseTheSetTableAndDatabase)
{
    test::TempFolder folder;
    const QString path = folder.file("k.mdb");
    test::makeGlossary(path, std::vector<QString>{"abacus"});
    Database db = Database::open(path);
    Table table = db.openTable("TPNote");
    RecordSet set = table.openRecordSet();
    EXPECT_EQ(currentKey(set), "abacus");
    // Steps past the only record. A set without a current record has an empty key, as has a set
    // that was never opened.
    set.moveNext();
    EXPECT_EQ(currentKey(set), "");
    EXPECT_EQ(currentKey(RecordSet()), "");

    closeDb(set, table, db);
    EXPECT_FALSE(set.isOpen());
    EXPECT_FALSE(table.isOpen());
    EXPECT_FALSE(db.isOpen());
    // Closing again what is already closed must be harmless.
    EXPECT_NO_THROW(closeDb(set, table, db));
}

} // namespace
