/*
 * Checks that settings survive the trip between a Settings object, the main window's geometry and
 * an ini file on disk. Most tests write or omit a file in a temporary folder, load it with
 * loadSettings and compare the fields, the recorded window calls or the bytes that saveSettings
 * leaves. The four main window numbers pass through FakeWindowGeometry and not through Settings,
 * so both objects are needed to see a whole load or save. The current glossary's name goes to
 * saveSettings as an argument of its own, and that argument, not the LastFilename field, is what
 * ends up in the file.
 */
#include "fake_window_geometry.h"
#include "qt_printers.h"
#include "settings/settings_file.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace dexil {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// dexil and not in the unnamed one below. A failed comparison of two Settings then shows their
// fields as text. A field added to Settings should be added here too, or two unequal objects may
// print alike.
void PrintTo(const Settings& s, std::ostream* os)
{
    *os << "{Rpt " << s.RptLeft << ',' << s.RptTop << ',' << s.RptHeight << ',' << s.RptWidth
        << " Pref " << s.PrefLeft << ',' << s.PrefTop << ',' << s.PrefHeight << ',' << s.PrefWidth
        << " BGColor " << s.BGColor.text().toStdString() << " TextColor "
        << s.TextColor.text().toStdString() << " PrintSmall " << s.PrintSmall << " PrintToFile "
        << s.PrintToFile << " PrintFilename " << s.PrintFilename.text().toStdString()
        << " PageBreak " << s.PageBreak << " PubType " << s.PubType.toStdString()
        << " ItemsPerPage " << s.ItemsPerPage.text().toStdString() << " DefExpDays " << s.DefExpDays
        << " BoldTerms " << s.BoldTerms << " PageStyle " << s.PageStyle.toStdString()
        << " LastFilename " << s.LastFilename.toStdString() << '}';
}

namespace {

using test::FakeWindowGeometry;
using test::TempFolder;

// The values the settings take when the file has none of its keys, spelled
// out rather than taken from Settings{} so that a wrong member default is
// caught.
void expectTableDefaults(const Settings& s)
{
    // These checks are EXPECT and not ASSERT, so one run lists all the wrong fields instead of
    // stopping at the first. PageStyle has a test of its own further down.
    EXPECT_EQ(s.RptLeft, 800);
    EXPECT_EQ(s.RptTop, 800);
    EXPECT_EQ(s.RptHeight, 7000);
    EXPECT_EQ(s.RptWidth, 10000);
    EXPECT_EQ(s.PrefLeft, 2010);
    EXPECT_EQ(s.PrefTop, 2055);
    EXPECT_EQ(s.PrefHeight, 6000);
    EXPECT_EQ(s.PrefWidth, 5700);
    // The two colours, PrintFilename and ItemsPerPage are not plain strings: they cut their text
    // to a width, and text() gives what is left of it.
    EXPECT_EQ(s.BGColor.text(), "lightgray");
    EXPECT_EQ(s.TextColor.text(), "black");
    EXPECT_EQ(s.PrintSmall, 0);
    EXPECT_EQ(s.PrintToFile, 0);
    EXPECT_EQ(s.PrintFilename.text(), "dexil.prt");
    EXPECT_EQ(s.PageBreak, 0);
    EXPECT_EQ(s.PubType, "UNNUM");
    EXPECT_EQ(s.ItemsPerPage.text(), "50");
    EXPECT_EQ(s.DefExpDays, 90);
    EXPECT_EQ(s.BoldTerms, 1);
    EXPECT_EQ(s.LastFilename, "dx-tpl.mdb");
}

// Settings unlike the defaults in every field.
Settings unusualSettings()
{
    // A test that loads into this object and then expects the defaults proves that the load sets
    // these fields, since a field left alone would still hold a value from here.
    Settings s;
    // The one negative number: it is written as "RptLeft=-120" but reads back as 0, which the
    // round trip test relies on.
    s.RptLeft = -120;
    s.RptTop = 1;
    s.RptHeight = 2;
    s.RptWidth = 3;
    s.PrefLeft = 4;
    s.PrefTop = 5;
    s.PrefHeight = 6;
    s.PrefWidth = 7;
    // The u with two dots takes two bytes in UTF-8, so a save in another encoding would show in
    // the compared bytes.
    s.BGColor = QString::fromUtf8("gr\xC3\xBCn");
    s.TextColor = QStringLiteral("navy");
    // PrintSmall, PrintToFile and PageBreak get 1, 2 and 3, so that two of them exchanged on the
    // way would be noticed.
    s.PrintSmall = 1;
    s.PrintToFile = 2;
    s.PrintFilename = QStringLiteral("out.txt");
    s.PageBreak = 3;
    s.PubType = QStringLiteral("NUM");
    s.ItemsPerPage = QStringLiteral("25");
    s.DefExpDays = 30;
    // The default is 1, so here 0 is the unusual value.
    s.BoldTerms = 0;
    s.LastFilename = QStringLiteral("old.mdb");
    return s;
}

// The exact bytes of a first save: 12 keys of the layout, 10 preferences and 1 other make 23. A
// number has a blank where its minus sign would stand, as in "MainLeft= 800" against
// "MainLeft=-15", and a text follows the equals sign directly. ItemsPerPage is held as text but
// written as a number. PageStyle is missing because an unchosen style is not written.
constexpr char kDefaultFile[] = "[Layout]\n"
                                "MainLeft= 800\n"
                                "MainTop= 800\n"
                                "MainHeight= 7000\n"
                                "MainWidth= 10000\n"
                                "RptLeft= 800\n"
                                "RptTop= 800\n"
                                "RptHeight= 7000\n"
                                "RptWidth= 10000\n"
                                "PrefLeft= 2010\n"
                                "PrefTop= 2055\n"
                                "PrefHeight= 6000\n"
                                "PrefWidth= 5700\n"
                                "[Preferences]\n"
                                "BGColor=lightgray\n"
                                "TextColor=black\n"
                                "PrintSmall= 0\n"
                                "PrintToFile= 0\n"
                                "PrintFilename=dexil.prt\n"
                                "PageBreak= 0\n"
                                "PubType=UNNUM\n"
                                "DefExpDays= 90\n"
                                "ItemsPerPage= 50\n"
                                "BoldTerms= 1\n"
                                "[Misc]\n"
                                "LastFilename=dx-tpl.mdb\n";

// Both targets start with values that are not the defaults, the window with 1, 2, 3 and 4, so a
// load that merely returned early on an absent file would fail.
TEST(LoadSettings, WithoutAFileGivesEveryDefaultAndPlacesTheMainWindowInOrder)
{
    TempFolder folder;
    Settings settings = unusualSettings();
    FakeWindowGeometry window(1, 2, 3, 4);
    loadSettings(settings, window, folder.file("dexil.ini"));
    expectTableDefaults(settings);
    // The whole list of calls is compared, so a repeated, missing or reordered call fails even if
    // the window ends up in the right place.
    EXPECT_EQ(window.calls(), (QStringList{"left=800", "top=800", "height=7000", "width=10000"}));
}

TEST(LoadSettings, TreatsAnUnreadableFileAsAnAbsentOne)
{
    TempFolder folder;
    // A folder under the file's name cannot be read as a file by any user, root included, which
    // permission bits could not ensure.
    QDir(folder.path()).mkdir("dexil.ini");
    Settings settings = unusualSettings();
    FakeWindowGeometry window;
    loadSettings(settings, window, folder.file("dexil.ini"));
    expectTableDefaults(settings);
    EXPECT_EQ(window.calls(), (QStringList{"left=800", "top=800", "height=7000", "width=10000"}));
}

TEST(LastGlossarySetting, IsNamedOnlyByAFileThatHoldsTheKey)
{
    TempFolder folder;
    const QString ini = folder.file("dexil.ini");
    // The answer depends on the key being there, not on its value: the template's name equals the
    // default and still counts, and so does an empty value. The key must stand in its own section
    // and outside a comment, while letter case does not matter.
    const struct {
        const char* name;
        QByteArray text; // "-": no file
        bool named;
    } cases[] = {
        {"no file", "-", false},
        {"an empty file", "", false},
        {"other keys only", "[Layout]\nMainLeft=120\n[Misc]\n", false},
        {"the key in another section", "[Preferences]\nLastFilename=terms.mdb\n", false},
        {"the key commented out", "[Misc]\n;LastFilename=terms.mdb\n", false},
        {"the template's name", "[Misc]\nLastFilename=dx-tpl.mdb\n", true},
        {"an empty value", "[Misc]\nLastFilename=\n", true},
        {"another letter case", "[misc]\nlastfilename = terms.mdb\n", true},
        {"a path", "[Misc]\nLastFilename=/home/user/terms.mdb\n", true},
    };
    for (const auto& c : cases) {
        // The cases share one path, so the file of the previous case has to go first; otherwise
        // "no file" would depend on its place in the table. Removing a file that is not there only
        // returns false.
        QFile::remove(ini);
        if (c.text != "-")
            folder.write("dexil.ini", c.text);
        EXPECT_EQ(namesLastGlossary(ini), c.named) << c.name;
    }
    // A file that cannot be read names nothing.
    QFile::remove(ini);
    // mkdir fails while a file of that name exists, hence the removal just before. The assertion
    // makes sure that the next check really meets a folder.
    ASSERT_TRUE(QDir(folder.path()).mkdir("dexil.ini"));
    EXPECT_FALSE(namesLastGlossary(ini));
}

// A settings save killed before its rename leaves its temporary beside the
// file: the file's name, a dot and six letters. The next load removes those,
// and only those: regular files of exactly that pattern, beside the file it
// loads.
TEST(LoadSettings, RemovesTheTemporariesOfAKilledSaveAndNothingElse)
{
    TempFolder folder;
    const QString ini = folder.write("dexil.ini", "[Preferences]\nBGColor=red\n");
    // The text breaks off in the middle of a value, as a killed write would leave it. Its "bl"
    // differs from the "red" of the real file, so a load that took its settings from a leftover
    // would be seen below.
    const QByteArray leftover = "[Preferences]\nBGColor=bl";
    for (const char* name : {"dexil.ini.AbCdEf", "dexil.ini.zzzzzz", "dexil.ini.QWERTY"})
        folder.write(name, leftover);
    // Each name but the last misses the pattern in one way or is close to it, so loosening any
    // part of the match removes a file from this list. The name that is not ASCII is split into
    // two literals because the escape \x84 would otherwise swallow the following b as another hex
    // digit.
    const QStringList keptFiles = {"dexil.ini.AbCdE1",  // a digit
                                   "dexil.ini.AbCdE",   // five letters
                                   "dexil.ini.AbCdEfG", // seven
                                   "dexil.ini.bak",
                                   "dexil.ini_AbCdEf",
                                   "dexil.iniAbCdEfx",
                                   "Dexil.ini.AbCdEf", // another file's name
                                   "other.ini.AbCdEf",
                                   QString::fromUtf8("dexil.ini.\xC3\x84"
                                                     "bCdEf"), // not ASCII
                                   "target"};
    for (const QString& name : keptFiles)
        folder.write(name, leftover);
    // Of the pattern, but no regular file: a link (to a file that stays), a
    // FIFO, a folder; and a temporary of a settings file elsewhere.
    ASSERT_EQ(::symlink("target", QFile::encodeName(folder.file("dexil.ini.LiNkAb")).constData()),
              0);
    // Opening a FIFO to read normally blocks until a writer comes, so a load that opened this one
    // to look at it could hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file("dexil.ini.FiFoAb")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir("dexil.ini.FoLdEr"));
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    // The name fits the pattern exactly; only the folder it lies in differs from that of the
    // loaded file.
    folder.write("sub/dexil.ini.AbCdEf", leftover);

    Settings settings;
    FakeWindowGeometry window;
    loadSettings(settings, window, ini);
    EXPECT_EQ(settings.BGColor.text(), "red");
    // The three leftovers of the first loop are deliberately not added, so the comparison proves
    // both that they are gone and that the rest stayed.
    QStringList expected = keptFiles;
    expected << "dexil.ini"
             << "dexil.ini.LiNkAb"
             << "dexil.ini.FiFoAb"
             << "dexil.ini.FoLdEr"
             << "sub";
    // The listing below comes sorted by name, so the expected names have to be put in the same
    // order before the two lists can be equal.
    expected.sort();
    // QDir::System is needed for the FIFO, which a plain listing of files and folders leaves out.
    // Without it the test could not tell whether the FIFO was kept.
    EXPECT_EQ(QDir(folder.path())
                  .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                             QDir::Name),
              expected);
    EXPECT_TRUE(QFile::exists(folder.file("sub/dexil.ini.AbCdEf")));
    // Deleting or emptying the file behind the link would be as wrong as deleting the link, so its
    // contents are compared too.
    EXPECT_EQ(TempFolder::read(folder.file("target")), leftover);
}

// A settings file that is not read gives every default and says why.
TEST(LoadSettings, GivesTheReasonAFileIsNotRead)
{
    TempFolder folder;
    QDir(folder.path()).mkdir("dexil.ini");
    QByteArray large = "[Preferences]\nBGColor=red\n";
    // The 26 bytes of valid settings in front push the size past 1024 * 1024. The padding is one
    // long comment, so nothing but the size speaks against the file, and a load that read just its
    // beginning would give a red background instead of the default.
    large += QByteArray(1024 * 1024, ';');
    folder.write("large.ini", large);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"dexil.ini", "it is a folder"},
                 {"large.ini", "it is larger than 1 MB, too large for a settings file"}};
    for (const auto& c : cases) {
        // The helper's checks report their own lines, so the trace is what tells which of the two
        // files a failure belongs to.
        SCOPED_TRACE(c.name);
        Settings settings = unusualSettings();
        FakeWindowGeometry window;
        const std::optional<DexilError> problem =
            loadSettings(settings, window, folder.file(c.name));
        expectTableDefaults(settings);
        // An ASSERT, because the next line dereferences the optional, which must not be done when
        // it is empty.
        ASSERT_TRUE(problem);
        // Both texts go into one call of arg, which fills the two places in a single pass. With
        // two calls in a row, a percent sign and digit in the path could be taken for a place to
        // fill.
        EXPECT_EQ(problem->text(),
                  QStringLiteral("Cannot read %1: %2").arg(folder.file(c.name), c.reason));
    }
    Settings settings;
    FakeWindowGeometry window;
    const std::optional<DexilError> problem =
        loadSettings(settings, window, folder.file("absent.ini"));
    EXPECT_FALSE(problem) << "an absent file is no problem";
}

TEST(PageStyleSetting, IsDesignedWhenAbsentAndWrittenOnlyOnceChosen)
{
    TempFolder folder;
    const QString file = folder.write("dexil.ini", "[Preferences]\nBGColor=teal\n");
    Settings settings;
    // A value that is neither of the two styles used here, so that "designed" below can only come
    // from the load.
    settings.PageStyle = QStringLiteral("something else");
    FakeWindowGeometry window;
    loadSettings(settings, window, file);
    EXPECT_EQ(settings.PageStyle, "designed");

    // Designed and not in the file: the file gains no key.
    ASSERT_TRUE(saveSettings(settings, window, "g.mdb", file).done());
    // Loading filled in a style that the file did not name, and saving must not turn that default
    // into a choice of the user.
    EXPECT_FALSE(TempFolder::read(file).contains("PageStyle"));

    // Modern: written after BoldTerms, and read back.
    settings.PageStyle = QStringLiteral("modern");
    ASSERT_TRUE(saveSettings(settings, window, "g.mdb", file).done());
    // [Layout] follows directly because the file began with [Preferences] alone: a section already
    // there keeps its place, and missing ones are added after it.
    EXPECT_TRUE(TempFolder::read(file).contains("BoldTerms= 1\nPageStyle=modern\n[Layout]\n"))
        << TempFolder::read(file).toStdString();
    Settings loaded;
    loadSettings(loaded, window, file);
    EXPECT_EQ(loaded.PageStyle, "modern");
    // The saved name came from the argument "g.mdb", while the field in settings still holds its
    // old value. It has to be brought into line before whole objects are compared.
    settings.LastFilename = QStringLiteral("g.mdb");
    EXPECT_EQ(loaded, settings);

    // Back to designed: the key that is there says so.
    loaded.PageStyle = QStringLiteral("designed");
    ASSERT_TRUE(saveSettings(loaded, window, "g.mdb", file).done());
    // Leaving the key out is right only while the file has none. Here the file says "modern", and
    // that line would win on the next load if it were not replaced.
    EXPECT_TRUE(TempFolder::read(file).contains("\nPageStyle=designed\n"));
    Settings again;
    loadSettings(again, window, file);
    EXPECT_EQ(again.PageStyle, "designed");
}

TEST(Settings, StartWithTheDefaultsOfTheKeyTable)
{
    // The defaults exist both as member initial values and as what a load gives for absent keys.
    // Checking both against the same literals keeps them from drifting apart.
    expectTableDefaults(Settings{});
}

TEST(LoadSettings, ReadsEveryKeyWhateverTheLetterCaseOfItsName)
{
    TempFolder folder;
    // The sections stand in another order than a save writes them, and names of keys and sections
    // vary in case. The blanks around the value of lastfilename must not become part of it. Almost
    // all the numbers differ from each other, so a key stored in the wrong field is noticed.
    const QString file = folder.write("dexil.ini", "[misc]\n"
                                                   "lastfilename = glossary.mdb \n"
                                                   "[layout]\n"
                                                   "mainleft=900\n"
                                                   "MAINTOP=901\n"
                                                   "MainHeight=902\n"
                                                   "MainWidth=903\n"
                                                   "RptLeft=10\n"
                                                   "RptTop=11\n"
                                                   "RptHeight=12\n"
                                                   "RptWidth=13\n"
                                                   "PrefLeft=14\n"
                                                   "PrefTop=15\n"
                                                   "PrefHeight=16\n"
                                                   "PrefWidth=17\n"
                                                   "[PREFERENCES]\n"
                                                   "bgcolor=white\n"
                                                   "TextColor=maroon\n"
                                                   "PrintSmall=2\n"
                                                   "PageBreak=3\n"
                                                   "PrintToFile=4\n"
                                                   "PrintFilename=report.txt\n"
                                                   "PubType=DEF\n"
                                                   "ItemsPerPage=20\n"
                                                   "DefExpDays=365\n"
                                                   "BoldTerms=5\n");
    Settings settings;
    FakeWindowGeometry window;
    loadSettings(settings, window, file);

    // Starting from the defaults leaves PageStyle at its default, which is right because the file
    // above does not name it.
    Settings expected;
    expected.RptLeft = 10;
    expected.RptTop = 11;
    expected.RptHeight = 12;
    expected.RptWidth = 13;
    expected.PrefLeft = 14;
    expected.PrefTop = 15;
    expected.PrefHeight = 16;
    expected.PrefWidth = 17;
    expected.BGColor = QStringLiteral("white");
    expected.TextColor = QStringLiteral("maroon");
    expected.PrintSmall = 2;
    expected.PageBreak = 3;
    expected.PrintToFile = 4;
    expected.PrintFilename = QStringLiteral("report.txt");
    expected.PubType = QStringLiteral("DEF");
    expected.ItemsPerPage = QStringLiteral("20");
    expected.DefExpDays = 365;
    expected.BoldTerms = 5;
    expected.LastFilename = QStringLiteral("glossary.mdb");
    EXPECT_EQ(settings, expected);
    EXPECT_EQ(window.calls(), (QStringList{"left=900", "top=901", "height=902", "width=903"}));
}

// One row becomes a file with a single key. The function in field then picks the result out as
// text, so that numbers, texts and window positions can share one table and one comparison.
struct ValueCase {
    const char* description;
    const char* section;
    const char* key;
    QString value;
    // The functions below take both objects, even though each uses just one, because a plain
    // function pointer needs the same signature for all rows.
    QString (*field)(const Settings&, const FakeWindowGeometry&);
    QString expected;
};

QString rptLeft(const Settings& s, const FakeWindowGeometry&)
{
    return QString::number(s.RptLeft);
}

QString rptWidth(const Settings& s, const FakeWindowGeometry&)
{
    return QString::number(s.RptWidth);
}

QString defExpDays(const Settings& s, const FakeWindowGeometry&)
{
    return QString::number(s.DefExpDays);
}

QString boldTerms(const Settings& s, const FakeWindowGeometry&)
{
    return QString::number(s.BoldTerms);
}

// The size and place of the main window are not fields of Settings, so this one and mainLeft read
// what the load set on the window.
QString mainWidth(const Settings&, const FakeWindowGeometry& w)
{
    return QString::number(w.width());
}

QString mainLeft(const Settings&, const FakeWindowGeometry& w)
{
    return QString::number(w.left());
}

QString itemsPerPage(const Settings& s, const FakeWindowGeometry&)
{
    return s.ItemsPerPage.text();
}

QString bgColor(const Settings& s, const FakeWindowGeometry&)
{
    return s.BGColor.text();
}

QString textColor(const Settings& s, const FakeWindowGeometry&)
{
    return s.TextColor.text();
}

QString printFilename(const Settings& s, const FakeWindowGeometry&)
{
    return s.PrintFilename.text();
}

QString pubType(const Settings& s, const FakeWindowGeometry&)
{
    return s.PubType;
}

QString lastFilename(const Settings& s, const FakeWindowGeometry&)
{
    return s.LastFilename;
}

TEST(LoadSettings, TakesEachValueByItsKindAndWidthWithoutValidatingIt)
{
    // Sixty characters in six different blocks: a text that was cut, or lost a piece in the
    // middle, cannot equal it by chance as a run of one letter might.
    const QString sixty = QString(10, 'a') + QString(10, 'b') + QString(10, 'c') +
                          QString(10, 'd') + QString(10, 'e') + QString(10, 'f');
    const QString hundred(100, 'x');
    // Numbers out of range stop at the limit and do not wrap: 70000 in a 16-bit field gives 32767,
    // where wrapping would give 4464. The same 70000 is kept as a main window width, which is an
    // int. ItemsPerPage is cut first and converted afterwards, so "12345" becomes "1234", " 007 "
    // becomes "7" and "many" becomes "0". The colour keeps its first 15 characters. An empty
    // LastFilename stays empty and does not fall back to the default, since the key is present.
    const ValueCase cases[] = {
        {"negative reads 0", "Layout", "RptLeft", "-120", rptLeft, "0"},
        {"main window number above 16 bits kept", "Layout", "MainWidth", "70000", mainWidth,
         "70000"},
        {"main window number saturates at int", "Layout", "MainLeft", "99999999999", mainLeft,
         "2147483647"},
        {"16-bit field saturates", "Layout", "RptWidth", "70000", rptWidth, "32767"},
        {"16-bit field largest value", "Preferences", "DefExpDays", "32767", defExpDays, "32767"},
        {"huge number saturates", "Preferences", "DefExpDays", "99999999999999", defExpDays,
         "32767"},
        {"flag not validated", "Preferences", "BoldTerms", "7", boldTerms, "7"},
        {"trailing text ignored", "Preferences", "DefExpDays", "45 days", defExpDays, "45"},
        {"items per page cut to 4", "Preferences", "ItemsPerPage", "12345", itemsPerPage, "1234"},
        {"items per page as its number", "Preferences", "ItemsPerPage", " 007 ", itemsPerPage, "7"},
        {"items per page not a number", "Preferences", "ItemsPerPage", "many", itemsPerPage, "0"},
        {"long colour cut to 15", "Preferences", "BGColor", "a-very-long-colour-name", bgColor,
         "a-very-long-col"},
        {"quotes kept", "Preferences", "TextColor", "\"navy\"", textColor, "\"navy\""},
        {"print file cut to 30", "Preferences", "PrintFilename", hundred, printFilename,
         QString(30, 'x')},
        {"list style read whole", "Preferences", "PubType", hundred, pubType, hundred},
        {"list style NUM", "Preferences", "PubType", "NUM", pubType, "NUM"},
        {"last file read whole", "Misc", "LastFilename", sixty, lastFilename, sixty},
        {"last file present but empty", "Misc", "LastFilename", "", lastFilename, ""},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.description);
        // A new folder, settings object and window for each row keep a value of one case from
        // satisfying the next.
        TempFolder folder;
        // The row "16-bit field saturates" gives "[Layout]\nRptWidth=70000\n". The chain has to
        // begin with a QByteArray, because two plain character pointers cannot be added.
        const QString file = folder.write("dexil.ini", QByteArray("[") + c.section + "]\n" + c.key +
                                                           "=" + c.value.toUtf8() + "\n");
        Settings settings;
        FakeWindowGeometry window;
        loadSettings(settings, window, file);
        EXPECT_EQ(c.field(settings, window), c.expected);
    }
}

TEST(SaveSettings, FromNothingWritesThe23KeysInTheirOrder)
{
    TempFolder folder;
    const QString file = folder.file("dexil.ini");
    Settings settings;
    FakeWindowGeometry window;
    // The load of the absent file is what gives the window its default numbers. Saving without it
    // would write whatever the fake starts with.
    loadSettings(settings, window, file);
    ASSERT_TRUE(saveSettings(settings, window, settings.LastFilename, file).done());
    EXPECT_EQ(TempFolder::read(file), kDefaultFile);
    // The listing proves that a successful save leaves no temporary file beside the settings.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"dexil.ini"});
}

TEST(SaveSettings, WritesTheWindowTheFieldsAndTheCurrentFile)
{
    TempFolder folder;
    const QString file = folder.file("dexil.ini");
    // The window covers the three forms of a number: -15 takes no blank, 0 and the positive ones
    // do. It can be const because saving only reads it.
    const FakeWindowGeometry window(-15, 0, 4500, 9000);
    ASSERT_TRUE(saveSettings(unusualSettings(), window, "/home/me/glossary.mdb", file).done());
    // LastFilename comes from the argument; the "old.mdb" held in the settings object must not
    // appear anywhere. PageStyle is absent because it was not chosen.
    EXPECT_EQ(TempFolder::read(file), QString::fromUtf8("[Layout]\n"
                                                        "MainLeft=-15\n"
                                                        "MainTop= 0\n"
                                                        "MainHeight= 4500\n"
                                                        "MainWidth= 9000\n"
                                                        "RptLeft=-120\n"
                                                        "RptTop= 1\n"
                                                        "RptHeight= 2\n"
                                                        "RptWidth= 3\n"
                                                        "PrefLeft= 4\n"
                                                        "PrefTop= 5\n"
                                                        "PrefHeight= 6\n"
                                                        "PrefWidth= 7\n"
                                                        "[Preferences]\n"
                                                        "BGColor=gr\xC3\xBCn\n"
                                                        "TextColor=navy\n"
                                                        "PrintSmall= 1\n"
                                                        "PrintToFile= 2\n"
                                                        "PrintFilename=out.txt\n"
                                                        "PageBreak= 3\n"
                                                        "PubType=NUM\n"
                                                        "DefExpDays= 30\n"
                                                        "ItemsPerPage= 25\n"
                                                        "BoldTerms= 0\n"
                                                        "[Misc]\n"
                                                        "LastFilename=/home/me/glossary.mdb\n")
                                          .toUtf8());
}

// The text goes through two steps: loading cuts "12345" to "1234", and saving writes that as a
// number with the blank in front. The file's own value is therefore replaced and does not survive
// the save.
TEST(SaveSettings, WritesTheCutItemsPerPageAsANumber)
{
    TempFolder folder;
    const QString file = folder.write("dexil.ini", "[Preferences]\nItemsPerPage=12345\n");
    Settings settings;
    FakeWindowGeometry window;
    loadSettings(settings, window, file);
    ASSERT_TRUE(saveSettings(settings, window, "a.mdb", file).done());
    const QByteArray saved = TempFolder::read(file);
    EXPECT_TRUE(saved.contains("\nItemsPerPage= 1234\n")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("12345"));
}

TEST(SaveSettings, KeepsCommentsAndUnknownEntriesAndReplacesKeysWhereTheyStand)
{
    TempFolder folder;
    // Each section tests something else: [Misc] has a known key in lower case beside an unknown
    // one, [Plugins] is wholly unknown, [layout] has a comment and an unknown entry among its
    // keys, and [Preferences] is missing.
    const QString file = folder.write("dexil.ini", "; Dexil settings\r\n"
                                                   "[Misc]\r\n"
                                                   "lastfilename=old.mdb\r\n"
                                                   "Theme=dark\r\n"
                                                   "\r\n"
                                                   "[Plugins]\r\n"
                                                   "spell=on ; keep me\r\n"
                                                   "[layout]\r\n"
                                                   "# the main window\r\n"
                                                   "mainleft=1\r\n"
                                                   "Extra = 5\r\n");
    Settings settings;
    const FakeWindowGeometry window(800, 800, 7000, 10000);
    ASSERT_TRUE(saveSettings(settings, window, "new.mdb", file).done());
    // A known key is rewritten on its own line with the standard spelling, so "mainleft=1" becomes
    // "MainLeft= 800", while the heading [layout] stays as typed. Keys missing from a section
    // follow its last entry, here after "Extra = 5", in their usual order. The missing section
    // goes to the end of the file. Added lines take the CRLF ends the file already uses.
    EXPECT_EQ(TempFolder::read(file), "; Dexil settings\r\n"
                                      "[Misc]\r\n"
                                      "LastFilename=new.mdb\r\n"
                                      "Theme=dark\r\n"
                                      "\r\n"
                                      "[Plugins]\r\n"
                                      "spell=on ; keep me\r\n"
                                      "[layout]\r\n"
                                      "# the main window\r\n"
                                      "MainLeft= 800\r\n"
                                      "Extra = 5\r\n"
                                      "MainTop= 800\r\n"
                                      "MainHeight= 7000\r\n"
                                      "MainWidth= 10000\r\n"
                                      "RptLeft= 800\r\n"
                                      "RptTop= 800\r\n"
                                      "RptHeight= 7000\r\n"
                                      "RptWidth= 10000\r\n"
                                      "PrefLeft= 2010\r\n"
                                      "PrefTop= 2055\r\n"
                                      "PrefHeight= 6000\r\n"
                                      "PrefWidth= 5700\r\n"
                                      "[Preferences]\r\n"
                                      "BGColor=lightgray\r\n"
                                      "TextColor=black\r\n"
                                      "PrintSmall= 0\r\n"
                                      "PrintToFile= 0\r\n"
                                      "PrintFilename=dexil.prt\r\n"
                                      "PageBreak= 0\r\n"
                                      "PubType=UNNUM\r\n"
                                      "DefExpDays= 90\r\n"
                                      "ItemsPerPage= 50\r\n"
                                      "BoldTerms= 1\r\n");
}

TEST(SaveSettings, AndLoadAgainKeepALongLastFileWholeAndTheOtherWidths)
{
    // An ordinary Linux path is far longer than 49 characters; the other
    // texts keep their widths.
    const QString path = QStringLiteral("/home/user/Documents/Dexil/terminology-glossary-2026/"
                                        "shared with the translation team/") +
                         QString::fromUtf8("\xC3\xBC"
                                           "bersetzung \xF0\x9F\x93\x9A ") +
                         QString(16, u'x') + QStringLiteral(".mdb");
    // QString counts UTF-16 units, and the emoji takes two of them. The assertion guards the
    // length, so that an edit of the literal cannot quietly make the path too short to test
    // anything.
    ASSERT_EQ(path.size(), 121); // one emoji: 120 characters
    TempFolder folder;
    const QString file = folder.file("dexil.ini");
    Settings saved;
    FakeWindowGeometry window;
    ASSERT_TRUE(saveSettings(saved, window, path, file).done());
    EXPECT_TRUE(TempFolder::read(file).contains("\nLastFilename=" + path.toUtf8() + "\n"));

    Settings loaded;
    loadSettings(loaded, window, file);
    EXPECT_EQ(loaded.LastFilename, path);

    // The second file tests the limits side by side: 40 letters are cut to 15 for the colour and
    // to 30 for the print file, while the path next to them must come back whole.
    folder.write("dexil.ini", "[Preferences]\nBGColor=" + QByteArray(40, 'c') +
                                  "\nPrintFilename=" + QByteArray(40, 'p') +
                                  "\n[Misc]\nLastFilename=" + path.toUtf8() + "\n");
    loadSettings(loaded, window, file);
    EXPECT_EQ(loaded.LastFilename, path);
    EXPECT_EQ(loaded.BGColor.text(), QString(15, u'c'));
    EXPECT_EQ(loaded.PrintFilename.text(), QString(30, u'p'));
}

TEST(SaveSettings, AndLoadAgainGiveBackWhatWasSaved)
{
    TempFolder folder;
    const QString file = folder.file("dexil.ini");
    const Settings saved = unusualSettings();
    // The width of 40000 does not fit a signed 16-bit number, so it shows that the main window's
    // numbers keep their full range through the file.
    const FakeWindowGeometry savedWindow(-15, 30, 4500, 40000);
    ASSERT_TRUE(saveSettings(saved, savedWindow, "glossary.mdb", file).done());
    const QByteArray firstSave = TempFolder::read(file);

    Settings loaded;
    FakeWindowGeometry window;
    loadSettings(loaded, window, file);
    Settings expected = saved;
    expected.LastFilename = QStringLiteral("glossary.mdb");
    expected.RptLeft = 0; // a negative number reads as 0
    EXPECT_EQ(loaded, expected);
    // The -15 in the file reads as 0, just as RptLeft does; the other three numbers come back
    // unchanged.
    EXPECT_EQ(window.calls(), (QStringList{"left=0", "top=30", "height=4500", "width=40000"}));

    // The second save starts from what was loaded, window included. From here on nothing is
    // negative any more, so a further load has to give exactly the same values.
    ASSERT_TRUE(saveSettings(loaded, window, loaded.LastFilename, file).done());
    Settings again;
    FakeWindowGeometry windowAgain;
    loadSettings(again, windowAgain, file);
    EXPECT_EQ(again, loaded);
    EXPECT_EQ(windowAgain.calls(), window.calls());
    // This makes sure that the first save really held the negative numbers; without them the
    // replacements below would find nothing and prove nothing.
    EXPECT_NE(TempFolder::read(file), firstSave) << "only the negatives changed";
    // replace changes the array it is called on, so it works on a copy of the const first save.
    // Each minus sign gives way to the blank of a number that is not negative.
    EXPECT_EQ(TempFolder::read(file), QByteArray(firstSave)
                                          .replace("MainLeft=-15", "MainLeft= 0")
                                          .replace("RptLeft=-120", "RptLeft= 0"));
}

TEST(SaveSettings, KeepsWindows1252LinesAndRewritesItsOwnKeysInUtf8)
{
    // Settings written by a program of the Windows-1252 era.
    TempFolder folder;
    // The bytes FC and F6 stand for ü and ö in Windows-1252 and do not form valid UTF-8 here. The
    // comment and the unknown key Stadt hold such bytes too, to see what a save does with lines
    // that are not its own.
    const QString file = folder.write("dexil.ini", "; Farben f\xFCr die Seite\r\n"
                                                   "[Preferences]\r\n"
                                                   "BGColor=gr\xFCn\r\n"
                                                   "TextColor=black\r\n"
                                                   "Stadt=K\xF6ln\r\n"
                                                   "[Misc]\r\n"
                                                   "LastFilename=W\xF6rter.mdb\r\n");
    Settings settings;
    FakeWindowGeometry window;
    loadSettings(settings, window, file);
    EXPECT_EQ(settings.BGColor.text(), QString::fromUtf8("gr\xC3\xBCn"));
    EXPECT_EQ(settings.LastFilename, QString::fromUtf8("W\xC3\xB6rter.mdb"));

    ASSERT_TRUE(saveSettings(settings, window, settings.LastFilename, file).done());
    const QByteArray saved = TempFolder::read(file);
    // After the save the file holds two encodings: the comment and Stadt keep their single bytes,
    // while BGColor now has C3 BC. The comparison is made on bytes because no one decoding fits
    // the whole text.
    EXPECT_TRUE(saved.startsWith("; Farben f\xFCr die Seite\r\n"
                                 "[Preferences]\r\n"
                                 "BGColor=gr\xC3\xBCn\r\n"
                                 "TextColor=black\r\n"
                                 "Stadt=K\xF6ln\r\n"))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains("[Misc]\r\nLastFilename=W\xC3\xB6rter.mdb\r\n"));

    Settings again;
    // Loading the mixed file is the hard part. If the old bytes in the comment made the load read
    // all lines as Windows-1252, the two bytes C3 BC would turn into two wrong letters in the
    // colour.
    loadSettings(again, window, file);
    EXPECT_EQ(again, settings);
}

TEST(SettingsFile, WithCarriageReturnLineEndsIsReadLineByLineAndKeepsThem)
{
    TempFolder folder;
    // There is no line feed in this file. A reader that split at line feeds alone would see one
    // long line and find none of the keys.
    const QString file = folder.write("dexil.ini", "[Layout]\r"
                                                   "MainLeft=900\r"
                                                   "; old Macintosh file\r"
                                                   "[Preferences]\r"
                                                   "BGColor=navy\r"
                                                   "PubType=NUM\r");
    Settings settings;
    FakeWindowGeometry window;
    loadSettings(settings, window, file);
    EXPECT_EQ(window.left(), 900);
    EXPECT_EQ(settings.BGColor.text(), "navy");
    EXPECT_EQ(settings.PubType, "NUM");

    ASSERT_TRUE(saveSettings(settings, window, "new.mdb", file).done());
    const QByteArray saved = TempFolder::read(file);
    // The keys missing from [Layout] are added right after its last key and before the comment
    // that follows.
    EXPECT_TRUE(saved.startsWith("[Layout]\rMainLeft= 900\rMainTop= 800\r")) << saved.toStdString();
    // The comment still stands directly above the next heading, so nothing was inserted between
    // the two.
    EXPECT_TRUE(saved.contains("\r; old Macintosh file\r[Preferences]\rBGColor=navy\r"));
    EXPECT_TRUE(saved.endsWith("[Misc]\rLastFilename=new.mdb\r"));
    EXPECT_FALSE(saved.contains('\n'));
    // 23 keys, 3 headings and 1 comment make 27 line ends. Another count would mean a doubled or
    // lost line, or a blank one put in.
    EXPECT_EQ(saved.count('\r'), 23 + 3 + 1) << "one line for each key, heading and comment";
}

TEST(SaveSettings, ReportsAFileThatCannotBeWrittenAndChangesNothing)
{
    TempFolder folder;
    folder.write("afile", "in the way\n");
    QDir(folder.path()).mkdir("a-folder");
    const FakeWindowGeometry window(800, 800, 7000, 10000);
    // Three ways for a save to fail: the parent is a file, the parent does not exist, and the
    // target itself is a folder. None of them depends on permissions, so the test also holds when
    // run as root.
    const QString places[] = {folder.file("afile/dexil.ini"), folder.file("missing/dexil.ini"),
                              folder.file("a-folder")};
    for (const QString& file : places) {
        SCOPED_TRACE(file.toStdString());
        const SettingsSave saved = saveSettings(Settings{}, window, "a.mdb", file);
        EXPECT_FALSE(saved.done());
        // The assertion comes first because the next line reads through failure, which is empty
        // after a save that worked.
        ASSERT_TRUE(saved.failure);
        EXPECT_TRUE(saved.failure->text().contains(file)) << saved.failure->text().toStdString();
    }
    // A failed save must not leave traces either: the file in the way keeps its text, the missing
    // folder is not created, and no temporary is left in the folder.
    EXPECT_EQ(TempFolder::read(folder.file("afile")), "in the way\n");
    EXPECT_FALSE(QFile::exists(folder.file("missing")));
    EXPECT_TRUE(QDir(folder.file("a-folder")).isEmpty());
}

TEST(SaveSettings, ReportsAReadOnlyFolderAndKeepsTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    TempFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("ro"));
    const QString file = folder.file("ro/dexil.ini");
    {
        // The inner block closes the file, and so writes out its buffer, before the folder loses
        // its write permission. The text is written directly and not by saveSettings, so the test
        // does not depend on an earlier save.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kDefaultFile);
    }
    // Read and execute permission still let the test open the file by its path, but no entry can
    // be created or renamed in the folder.
    ASSERT_TRUE(QFile::setPermissions(folder.file("ro"), QFile::ReadOwner | QFile::ExeOwner));
    const SettingsSave saved =
        saveSettings(unusualSettings(), FakeWindowGeometry(1, 2, 3, 4), "b.mdb", file);
    // The permission is given back before the checks, because a failed ASSERT leaves the function
    // at once, and the contents of a folder without write permission cannot be deleted.
    QFile::setPermissions(folder.file("ro"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(saved.done());
    ASSERT_TRUE(saved.failure) << "the failure is reported";
    EXPECT_TRUE(saved.failure->text().contains(file)) << saved.failure->text().toStdString();
    // Every value passed to the save differs from this text, so a partly written file would show.
    EXPECT_EQ(TempFolder::read(file), kDefaultFile);
}

TEST(SaveSettings, LeavesOutATextWithALineBreakAndSaysSo)
{
    TempFolder folder;
    const QString file = folder.write("dexil.ini", "[Misc]\nLastFilename=old.mdb\n");
    Settings settings;
    // Written as it stands, this one value would become three lines: PubType, a new heading and a
    // second LastFilename. The name passed to the save below holds a CRLF for the same purpose.
    settings.PubType = QStringLiteral("NUM\n[Misc]\nLastFilename=evil.mdb");
    const FakeWindowGeometry window(800, 800, 7000, 10000);
    const SettingsSave saved = saveSettings(settings, window, "new\r\nLastFilename=evil.mdb", file);
    // done() is false although the file was written, so it means more than "no failure". A caller
    // who wants to tell the two outcomes apart has to look at keysLeftOut and failure.
    EXPECT_FALSE(saved.done());
    EXPECT_TRUE(saved.keysLeftOut);
    EXPECT_FALSE(saved.failure) << "the file itself was saved";

    const QByteArray written = TempFolder::read(file);
    EXPECT_FALSE(written.contains("evil")) << written.toStdString();
    // Leaving a key out means that its line is not touched: PubType was not in the file and stays
    // absent, while LastFilename was there and keeps its old value.
    EXPECT_FALSE(written.contains("PubType"));
    EXPECT_TRUE(written.contains("\nLastFilename=old.mdb\n"));
    EXPECT_TRUE(written.contains("\nBoldTerms= 1\n")) << "the other keys are saved";
}

} // namespace
} // namespace dexil
