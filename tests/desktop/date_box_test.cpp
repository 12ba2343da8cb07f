#include "dexil_desktop.h"

namespace dexil::test {
namespace {

// The program under British settings, as a user there starts it: the date
// boxes show day first, and what they show, typed again, is the same date.
class DateBoxDesktopTest : public DexilDesktopTest {
protected:
    QString stored(const char* field) const
    {
        return querySql(program.file(QStringLiteral("terms.mdb")),
                        QStringLiteral("SELECT ifnull(%1, '<null>') FROM TPNote")
                            .arg(QString::fromLatin1(field)));
    }
    bool storedBecomes(const char* field, const QString& expected)
    {
        return desktop.waitUntil([&] { return stored(field) == expected; });
    }
};

TEST_F(DateBoxDesktopTest, RetypingTheShownExpiryDateUnderBritishSettingsKeepsTheDate)
{
    // April 5: read month first it would be May 4.
    useGlossary({{.shortDesc = QStringLiteral("abacus"),
                  .note830 = QStringLiteral("A frame with beads."),
                  .pubFlag = 0,
                  .newFlag = 0,
                  .entryDate = QStringLiteral("2027-04-05 00:00:00"),
                  .expireDate = QStringLiteral("2027-04-05 00:00:00")}});
    QProcessEnvironment british;
    british.insert(QStringLiteral("LANG"), QStringLiteral("en_GB.UTF-8"));
    british.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_GB.UTF-8"));
    const WindowId main = start(british);
    ASSERT_FALSE(main.isEmpty()) << failure();

    // What the expiry box shows, copied into Category and saved: the test
    // reads it from there, as the user reads it off the screen.
    ASSERT_TRUE(desktop.keys({"alt+i", "ctrl+a", "ctrl+c", "alt+c", "ctrl+a", "ctrl+v"}));
    ASSERT_TRUE(desktop.keys({"Return"}));
    ASSERT_TRUE(desktop.waitUntil([&] { return stored("category") != "<null>"; })) << failure();
    const QString shown = stored("category");
    EXPECT_EQ(shown, "05/04/2027");

    // Typed again over the whole box, key by key, and saved.
    ASSERT_TRUE(desktop.keys({"alt+i", "ctrl+a", "BackSpace"}));
    ASSERT_TRUE(desktop.type(shown));
    ASSERT_TRUE(desktop.keys({"alt+t", "ctrl+a"}));
    ASSERT_TRUE(desktop.type(QStringLiteral("Retyped.")));
    ASSERT_TRUE(desktop.keys({"Return"}));
    ASSERT_TRUE(storedBecomes("Note830", QStringLiteral("Retyped."))) << failure();
    EXPECT_EQ(stored("ExpireDate"), "2027-04-05 00:00:00");
    EXPECT_EQ(stored("EntryDate"), "2027-04-05 00:00:00");

    ASSERT_TRUE(exitProgram(main)) << failure();
}

} // namespace
} // namespace dexil::test
