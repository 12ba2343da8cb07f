/*
 * Drives the publish dialog as a user would, by menu action, mouse and keys, and checks the page
 * on disk, the message texts and the state left in the main window. A test in the fixture first
 * starts the window on a small glossary, then opens the dialog, changes controls found by object
 * name, presses a button and waits for the dialog to be gone. Whole pages are compared with the
 * output of publishPage on a database handle of its own, and literal fragments pin down the
 * format. The window's record set is shared with the dialog, so many tests also check which record
 * it stands on afterwards. One test fills a bare combo box, and the last builds a dialog by hand
 * with real message boxes.
 */
#include "main_window_fixture.h"
#include "modal_watch.h"
#include "platform/widgets/qt_message_service.h"
#include "publish/colour_list.h"
#include "publish/colour_names.h"
#include "publish/new_badge.h"
#include "publish/page_file.h"
#include "publish/publish_dialog.h"
#include "records/record_model.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <functional>

using namespace dexil;
using namespace dexil::test;

namespace {

// Waits until the widget's window is the application's active window. A
// dialog counts as active for QWindow while its parent is, so the window
// handle alone does not tell when the dialog itself was activated.
bool becomesActive(QWidget* widget)
{
    // qWaitFor keeps processing events until the condition holds and gives up with false after its
    // default timeout, so callers have to check the result.
    return QTest::qWaitFor([widget] { return QApplication::activeWindow() == widget; });
}

// In natural order cherry, banana, apple, zucchini; by category apple,
// cherry, banana, zucchini; by term apple, banana, cherry, zucchini.
const std::vector<RawRecord> Fruit = {
    {"cherry", "Small and red.", {}, "Fruit", "", 0, 0, "2026-01-05", "2027-01-05"},
    {"banana", "Long and \"yellow\".", {}, "Fruit", "Long", 0, 1, "2026-02-01", "2027-01-05"},
    {"apple", "Round.", {}, "Apple trees", "", 0, 0, "2026-03-01", "2027-01-05"},
    {"zucchini", "Green.", {}, "Vegetable", "", 0, 0, "2026-04-01", "2027-01-05"},
};

// The done message for the fruit glossary: every record is on the page.
const QString FruitDone = QStringLiteral("Done writing HTML file.\n"
                                         "\n"
                                         "Records published: 4 of 4\n"
                                         "Left out: 0\n"
                                         "  marked don't publish: 0\n"
                                         "  expired: 0\n"
                                         "  never reviewed (no don't-publish flag): 0\n"
                                         "  no expiry date: 0");

// Adds the dialog to the main window fixture. A test calls startWithFruit or restartWith first and
// openPublish next, because in() and what builds on it, such as press() and name(), look inside
// the dialog that openPublish stored. Once that dialog has been destroyed they must not be called
// until openPublish has run again.
class PublishDialogTest : public MainWindowTest {
protected:
    // Opens the fruit glossary and the main window on its first record.
    void startWithFruit()
    {
        // The glossary has to be on disk and recorded as the last file used before start(), since
        // that is how the window finds it.
        makeGlossary(folder.file("terms.mdb"), Fruit);
        lastFilename(QStringLiteral("terms.mdb"));
        // A failed ASSERT leaves just this helper. The failure is recorded, but the calling test
        // carries on with its next line.
        ASSERT_TRUE(start());
    }

    // File > Publish HTML..., waiting for the dialog to become active.
    frmPublish* openPublish()
    {
        // The action is handled within trigger(), so the dialog can be looked up straight
        // afterwards as a child of the window. A closed dialog that is not yet destroyed would be
        // found too, which is why tests that open it a second time wait for closed() first.
        window->findChild<QAction*>("mnuPublish")->trigger();
        dialog = window->findChild<frmPublish*>();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(becomesActive(dialog));
        }
        return dialog;
    }

    // Finds a control by type and object name. W may be a base class: in<QWidget> finds labels,
    // buttons and boxes alike. A missing control is reported by name, and null is returned.
    template <typename W> W* in(const char* name) const
    {
        W* widget = dialog->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Sends a real click, so the button's own handling runs. Messages go to the fixture's fake
    // service, which records them, so a test can read messageTexts() as soon as this returns.
    void press(const char* button) { QTest::mouseClick(in<QPushButton>(button), Qt::LeftButton); }
    void name(const QString& text) { in<QLineEdit>("txtPubFilename")->setText(text); }
    bool closed()
    {
        // The dialog may be destroyed in a later turn of the event loop, after the click has
        // returned. This waits until the QPointer has been cleared, so a dialog that is merely
        // hidden does not count as closed.
        return QTest::qWaitFor([this] { return dialog.isNull(); });
    }

    // Brings the main window to the front, then the dialog back.
    void visitMainWindow()
    {
        // Each change of activation is awaited before the next is asked for. Without the first
        // wait the dialog might never lose the activation, and its handling of coming back would
        // not run.
        window->activateWindow();
        ASSERT_TRUE(becomesActive(window.get()));
        dialog->activateWindow();
        ASSERT_TRUE(becomesActive(dialog));
    }

    // What publishPage writes for the glossary, on a database and record
    // set of its own, at the fixture's clock.
    QByteArray expectedPage(const PageOptions& options, int boldTerms)
    {
        // A separate handle keeps the window's own record set where it stands. The context gives
        // the number of Fruit records as the total, so the result fits the fruit glossary and no
        // other.
        Database database = Database::open(folder.file("terms.mdb"));
        RecordSet set = database.openRecordSet(QStringLiteral("TPNote"));
        const PageContext context{boldTerms, QStringLiteral("Dexil v1.1"),
                                  QStringLiteral("12/22/26"), qint64(Fruit.size()),
                                  QDateTime(QDate(2026, 12, 22), QTime(10, 30))};
        const QString path = folder.file("expected.page");
        // The file stays in the folder afterwards, so a test that compares folderFiles() has to do
        // so before it calls expectedPage().
        EXPECT_FALSE(publishPage(path, database, set, options, context));
        return TempFolder::read(path);
    }

    QStringList folderFiles() const
    {
        // entryList sorts by name by default, so the result can be compared with a list written
        // out in that order. Subfolders count as well.
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    // Reads the shared record set, where shownTerm() tells what the window displays. The two
    // differ while a retyped term has not been saved.
    QString currentTerm() const { return app.noteSet.text(u"ShortDesc"); }

    // Starts the main window afresh on a glossary of its own with these records.
    void restartWith(const QString& name, const std::vector<RawRecord>& records)
    {
        // The window goes before the set and the database it works on are closed. Only then is the
        // new glossary made and named as the last file for start() to open.
        window.reset();
        closeDb(app.noteSet, app.noteTable, app.currentDb);
        glossaryPath = folder.file(name);
        makeGlossary(glossaryPath, records);
        lastFilename(name);
        ASSERT_TRUE(start());
    }
    // Every record as "term:definition", in natural order.
    QString allRecords() const
    {
        // Asks the database file itself, so it sees what was saved and not text still waiting in
        // the window's boxes. The path comes from restartWith; startWithFruit does not set it.
        return querySql(glossaryPath,
                        "SELECT group_concat(ShortDesc || ':' || Note830, '|') FROM TPNote");
    }
    // The term of the last record block the printer received.
    QString lastPrintedTerm() const
    {
        QString term;
        // Later matches overwrite earlier ones, which leaves the last. The prefix is 12 characters
        // long, six blanks and "Term: ", so mid(12) starts at the term itself. With nothing
        // printed the result is empty.
        for (const QString& line : printer.texts()) {
            if (line.startsWith("      Term: "))
                term = line.mid(12).trimmed();
        }
        return term;
    }

    // Set by restartWith for allRecords().
    QString glossaryPath;

    // Turns null by itself when the dialog is destroyed, which is what closed() waits for.
    QPointer<frmPublish> dialog;
};

TEST_F(PublishDialogTest, LoadsWithTheGlossarysNameAndTheDefaultTitle)
{
    startWithFruit();
    openPublish();
    EXPECT_EQ(dialog->windowTitle(), "Publish HTML pages");
    // Taken from the glossary's file name: terms.mdb gives terms.htm.
    EXPECT_EQ(in<QLineEdit>("txtPubFilename")->text(), "terms.htm");
    EXPECT_EQ(in<QLineEdit>("txtTitle")->text(), "Title");
    EXPECT_TRUE(in<QRadioButton>("optTerm")->isChecked());
    EXPECT_TRUE(in<QRadioButton>("optUnnumbered")->isChecked()) << "the default PubType";
    EXPECT_TRUE(in<QCheckBox>("chkBoldTerms")->isChecked());
    EXPECT_EQ(in<QComboBox>("cbxBGColor")->currentText(), "lightgray");
    EXPECT_EQ(in<QComboBox>("cbxTextColor")->currentText(), "black");
    EXPECT_EQ(in<QLineEdit>("txtItemsPerPage")->text(), "50");
}

TEST_F(PublishDialogTest, HasEveryControlWithItsCaptionAndState)
{
    startWithFruit();
    openPublish();
    // One row for each captioned control. The ampersand marks the access key and is part of the
    // text compared.
    struct Control {
        const char* name;
        const char* caption;
        bool enabled;
        bool visible;
    };
    const Control controls[] = {
        {"optNumbered", "&Numbered list", false, true},
        {"optUnnumbered", "&Unnumbered list", false, true},
        {"optDefinition", "De&finition list", true, true},
        {"cmdOK", "&Ok", true, true},
        {"cmdCancel", "&Cancel", true, true},
        {"optTerm", "by Short Term", true, true},
        {"optCat", "by Category", true, true},
        {"chkBoldTerms", "&Bold terms?", true, true},
        {"lblPubFilename", "&Default publish filename:", true, true},
        {"lblPublishAs", "Publish as:", true, true},
        {"lblItemsPerPage", "&Records per page:", true, false},
        {"lblTitle", "Ent&er page title:", true, true},
        {"lblBGColor", "Back&ground Color", true, true},
        {"lblTextColor", "Te&xt Color", true, true},
        {"chkModernPage", "&Modern page", true, true},
    };
    for (const Control& control : controls) {
        auto* widget = in<QWidget>(control.name);
        ASSERT_NE(widget, nullptr);
        // Labels, buttons and boxes have no common base class with a text() method, so the caption
        // is read through the Qt property they share by name.
        const QString caption = widget->property("text").toString();
        EXPECT_EQ(caption, control.caption) << control.name;
        EXPECT_EQ(widget->isEnabled(), control.enabled) << control.name;
        // isVisible() is true only when the parents are shown too, so this needs the open dialog
        // that openPublish leaves.
        EXPECT_EQ(widget->isVisible(), control.visible) << control.name;
    }
    EXPECT_FALSE(in<QLineEdit>("txtItemsPerPage")->isVisible());
    // The boxes' maxima count characters, not UTF-16 units.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    auto* items = in<QLineEdit>("txtItemsPerPage");
    // The limit of four holds for text set by code as well, not just for typed keys.
    items->setText("12345");
    EXPECT_EQ(items->text(), "1234");
    auto* title = in<QLineEdit>("txtTitle");
    // Each emoji takes two UTF-16 units, so fifty of them are 100 units. A plain QLineEdit maximum
    // of 50 would keep 25.
    title->setText(emoji.repeated(50));
    EXPECT_EQ(title->text(), emoji.repeated(50));
    // 49 letters and one emoji make 50 characters in 51 units. The final "s" would be character 51
    // and is dropped, while the emoji stays whole.
    title->setText(QString(49, u'T') + emoji + "s");
    EXPECT_EQ(title->text(), QString(49, u'T') + emoji);
    EXPECT_TRUE(in<QPushButton>("cmdOK")->isDefault());
    EXPECT_EQ(in<QGroupBox>("Frame1")->title(), "Sort options");
    // Radio buttons exclude one another among those with the same parent. Sitting in Frame1 is
    // what keeps the sort options apart from the list forms.
    EXPECT_EQ(in<QRadioButton>("optTerm")->parentWidget(), in<QGroupBox>("Frame1"));
    EXPECT_EQ(in<QRadioButton>("optCat")->parentWidget(), in<QGroupBox>("Frame1"));
    for (const char* colour : {"cbxBGColor", "cbxTextColor"})
        EXPECT_TRUE(in<QComboBox>(colour)->isEditable()) << colour;
    EXPECT_FALSE(dialog->isModal());

    // The two sort options and the three list forms are separate choices.
    in<QRadioButton>("optCat")->setChecked(true);
    EXPECT_TRUE(in<QRadioButton>("optUnnumbered")->isChecked());
    in<QRadioButton>("optDefinition")->setChecked(true);
    EXPECT_TRUE(in<QRadioButton>("optCat")->isChecked());
    EXPECT_FALSE(in<QRadioButton>("optUnnumbered")->isChecked());
}

TEST_F(PublishDialogTest, TheControlsFollowTheirTabOrderSkippingDisabledAndHiddenOnes)
{
    startWithFruit();
    openPublish();
    QStringList order;
    QWidget* widget = in<QLineEdit>("txtPubFilename");
    // The focus chain is a ring, so the walk is bounded by 40 steps and ends at the tenth name.
    // chkModernPage is visible and enabled too, so it must come after these ten.
    for (int i = 0; i < 40 && order.size() < 10; ++i, widget = widget->nextInFocusChain()) {
        // An editable combo box has an inner line edit with a place of its own in the chain.
        // Widgets whose parent is a combo box are skipped, so that each box is listed once.
        if (widget->isVisible() && widget->isEnabled() && widget->focusPolicy() & Qt::TabFocus &&
            !qobject_cast<QComboBox*>(widget->parentWidget()))
            order << widget->objectName();
    }
    EXPECT_EQ(order,
              (QStringList{"txtPubFilename", "optDefinition", "cmdOK", "cmdCancel", "optTerm",
                           "optCat", "txtTitle", "chkBoldTerms", "cbxBGColor", "cbxTextColor"}));
}

TEST_F(PublishDialogTest, AccessKeysOfTheLabelsMoveTheFocusToTheirControls)
{
    startWithFruit();
    openPublish();
    // The keys are the letters after the ampersand in the label captions: "Ent&er page title:"
    // gives E and "Back&ground Color" gives G.
    const std::pair<Qt::Key, const char*> labels[] = {
        {Qt::Key_D, "txtPubFilename"},
        {Qt::Key_E, "txtTitle"},
        {Qt::Key_G, "cbxBGColor"},
        {Qt::Key_X, "cbxTextColor"},
    };
    for (auto [key, control] : labels) {
        QTest::keyClick(dialog, key, Qt::AltModifier);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QWidget* focused = QApplication::focusWidget();
        // An editable combo box passes its focus on to its text.
        if (qobject_cast<QComboBox*>(focused->parentWidget()))
            focused = focused->parentWidget();
        EXPECT_EQ(focused->objectName(), control);
    }
}

TEST_F(PublishDialogTest, EnteringATextBoxSelectsItsWholeText)
{
    startWithFruit();
    openPublish();
    // Pairs a box with one way of entering it. Both boxes are tried by mouse and by access key,
    // since the two bring the focus in differently.
    struct Entry {
        const char* box;
        std::function<void(QLineEdit&)> enter;
    };
    const Entry entries[] = {
        {"txtTitle", [](QLineEdit& box) { QTest::mouseClick(&box, Qt::LeftButton); }},
        {"txtPubFilename", [](QLineEdit& box) { QTest::mouseClick(&box, Qt::LeftButton); }},
        {"txtTitle", [this](QLineEdit&) { QTest::keyClick(dialog, Qt::Key_E, Qt::AltModifier); }},
        {"txtPubFilename",
         [this](QLineEdit&) { QTest::keyClick(dialog, Qt::Key_D, Qt::AltModifier); }},
    };
    for (const Entry& entry : entries) {
        // The focus starts on a button so that entering the box is a real change of focus, and the
        // selection is cleared so that an old one cannot pass for the new.
        in<QPushButton>("cmdCancel")->setFocus();
        auto* box = in<QLineEdit>(entry.box);
        box->setText(QStringLiteral("some words"));
        box->deselect();
        entry.enter(*box);
        ASSERT_TRUE(box->hasFocus()) << entry.box;
        // Waits for the selection instead of reading it at once, so a box that selects its text
        // after the click has been handled passes too.
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->selectedText() == "some words"; }))
            << entry.box << " selects " << box->selectedText().toStdString();
    }
}

TEST_F(PublishDialogTest, ANameWithNothingBeforeItsFirstFullStopIsRefused)
{
    startWithFruit();
    openPublish();
    const QStringList before = folderFiles();
    // "x" and "terms" have no full stop, ".htm" and "." begin with one, and the empty name has
    // nothing at all. In each case no text stands before a first full stop.
    for (const char* refused : {"x", ".htm", "", ".", "terms"}) {
        name(QString::fromLatin1(refused));
        press("cmdOK");
        ASSERT_EQ(messageTexts().size(), 1u) << refused;
        EXPECT_EQ(messageTexts().back(), "You need a publish filename.");
        EXPECT_EQ(folderFiles(), before) << refused;
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible()) << refused;
        EXPECT_EQ(in<QLineEdit>("txtPubFilename")->text(), refused) << "the name stays to be fixed";
        // A fresh fake empties the recorded messages, so the next name can again expect exactly
        // one.
        messages = FakeMessageService();
    }
}

TEST_F(PublishDialogTest, AnAcceptedNameIsWrittenUnderTheWholeNameAsTyped)
{
    startWithFruit();
    // These have text before the first full stop, which is enough: nothing needs to follow it, and
    // the extension need not be .htm. A successful run closes the dialog, so each name gets a new
    // one.
    for (const char* accepted : {"a.", "a.b.htm", "page.html.old"}) {
        openPublish();
        name(QString::fromLatin1(accepted));
        press("cmdOK");
        EXPECT_EQ(messageTexts(), std::vector<QString>{FruitDone});
        EXPECT_TRUE(closed()) << accepted;
        const QByteArray page = TempFolder::read(folder.file(accepted));
        EXPECT_TRUE(page.startsWith("<html>\r\n")) << accepted;
        EXPECT_TRUE(page.endsWith("</html>\r\n")) << accepted;
        messages = FakeMessageService();
    }
    // Cut at its first full stop, "a." or "a.b.htm" would give "a"; without its last extension
    // "a.b.htm" would give "a.b". Neither file may appear.
    EXPECT_FALSE(QFile::exists(folder.file("a"))) << "nothing is written under a cut name";
    EXPECT_FALSE(QFile::exists(folder.file("a.b")));
}

TEST_F(PublishDialogTest, OkWritesTheChosenPageShowsDoneAndCloses)
{
    startWithFruit();
    // A file of that name is already there. The run replaces it, and the done message is the only
    // one, so no question is asked first.
    folder.write("glossary.htm", "an older page, longer than nothing at all\r\n");
    openPublish();
    name(QStringLiteral("glossary.htm"));
    in<QLineEdit>("txtTitle")->setText(QStringLiteral("My Words"));
    // One colour is typed and the other picked from the list, so both ways of filling the combo
    // boxes reach the page.
    in<QComboBox>("cbxBGColor")->setEditText(QStringLiteral("teal"));
    auto* text = in<QComboBox>("cbxTextColor");
    text->setCurrentIndex(text->findText(QStringLiteral("white")));
    in<QRadioButton>("optCat")->setChecked(true);
    press("cmdOK");

    EXPECT_EQ(messageTexts(), std::vector<QString>{FruitDone});
    EXPECT_TRUE(closed());
    const QByteArray page = TempFolder::read(folder.file("glossary.htm"));
    // The options are title, background, text colour and whether to sort by category; the 1 is the
    // BoldTerms setting in force.
    EXPECT_EQ(page, expectedPage({"My Words", "teal", "white", true}, 1));
    // The names are turned into hex values on the page: teal becomes #008080 and white #FFFFFF.
    EXPECT_TRUE(page.contains("<body bgcolor='#008080' text='#FFFFFF'>"));
    EXPECT_TRUE(page.contains("<h3>Category: Apple trees </h3>")) << "sorted by category";
    EXPECT_EQ(app.settings.BGColor.text(), "lightgray") << "the settings stay as they were";
}

TEST_F(PublishDialogTest, TheModernPageBoxPublishesTheModernPageAndSavesTheStyle)
{
    startWithFruit();
    openPublish();
    auto* modern = in<QCheckBox>("chkModernPage");
    EXPECT_FALSE(modern->isChecked()) << "no PageStyle key: the designed page";
    // Below the designed controls, which keep their places.
    EXPECT_GT(modern->geometry().top(), in<QComboBox>("cbxTextColor")->geometry().bottom());
    name(QStringLiteral("modern.htm"));
    modern->setChecked(true);
    press("cmdOK");
    EXPECT_EQ(messageTexts(), std::vector<QString>{FruitDone});
    EXPECT_TRUE(closed());
    const QByteArray page = TempFolder::read(folder.file("modern.htm"));
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>\r\n")) << page.left(60).data();
    // Banana is the one fruit record whose seventh value is 1, so it alone is marked new.
    EXPECT_TRUE(page.contains("<dt id=\"banana\"><span class=\"term\">banana</span>"
                              "<span class=\"new\">new</span>"));
    // The modern page marks new terms with a styled text, so no picture is put beside it.
    EXPECT_FALSE(QFile::exists(folder.file("new.gif")));
    EXPECT_EQ(app.settings.PageStyle, "modern");
    // The style is in the ini file as soon as the run is over, not just in the settings in memory.
    EXPECT_TRUE(TempFolder::read(folder.file("dexil.ini")).contains("PageStyle=modern"));

    // The next time the box starts ticked; unticked, the designed page and
    // the setting back.
    openPublish();
    // The pointer from the first round belonged to a dialog that has been destroyed, so the box
    // has to be looked up again.
    modern = in<QCheckBox>("chkModernPage");
    EXPECT_TRUE(modern->isChecked());
    name(QStringLiteral("designed.htm"));
    modern->setChecked(false);
    press("cmdOK");
    EXPECT_TRUE(closed());
    EXPECT_EQ(TempFolder::read(folder.file("designed.htm")),
              expectedPage({"Title", "lightgray", "black", false}, 1));
    EXPECT_EQ(app.settings.PageStyle, "designed");
    EXPECT_TRUE(TempFolder::read(folder.file("dexil.ini")).contains("PageStyle=designed"));
}

// The page shows new.gif after every term marked new. Publishing puts the
// program's own picture beside the page when nothing of that name is there,
// and never replaces what is.
TEST_F(PublishDialogTest, ThePictureOfNewTermsIsWrittenWhenMissingAndKeptWhenPresent)
{
    startWithFruit();
    ASSERT_TRUE(QDir(folder.path()).mkpath("site"));
    const QString picture = folder.file("site/new.gif");
    // Takes a full path, which the name box accepts as it stands. Messages pile up over the three
    // runs, so the last one is checked.
    const auto publishInto = [this](const QString& pageName) {
        openPublish();
        name(pageName);
        press("cmdOK");
        EXPECT_EQ(messageTexts().back(), FruitDone);
        EXPECT_TRUE(closed());
    };

    publishInto(folder.file("site/terms.htm"));
    EXPECT_TRUE(TempFolder::read(folder.file("site/terms.htm"))
                    .contains("<dt><a name=\"banana\"></a><b>banana</b><img src='new.gif'>"));
    const QByteArray written = TempFolder::read(picture);
    EXPECT_EQ(written, newBadgeGif().toByteArray());
    // Decoding the bytes proves that they are a readable GIF of 30 by 12 pixels, which comparing
    // them with newBadgeGif() alone would not.
    const QImage badge = QImage::fromData(written, "GIF");
    EXPECT_EQ(badge.size(), QSize(30, 12));

    // The user's own picture, and a name that is a link leading nowhere, stay.
    folder.write("site/new.gif", "the user's own picture");
    publishInto(folder.file("site/terms.htm"));
    EXPECT_EQ(TempFolder::read(picture), "the user's own picture");
    ASSERT_TRUE(QFile::remove(picture));
    // QFile::exists follows links and says no for one whose target is missing, so such a name can
    // look free. Writing through it would create nowhere.gif, which must not happen.
    ASSERT_TRUE(QFile::link(folder.file("nowhere.gif"), picture));
    publishInto(folder.file("site/terms.htm"));
    EXPECT_TRUE(QFileInfo(picture).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(folder.file("nowhere.gif")));
}

TEST_F(PublishDialogTest, PublishingTwiceIntoOneFileReplacesTheFirstPage)
{
    startWithFruit();
    // The longer title comes first: if the second run wrote over the file without shortening it,
    // the end of the first page would remain and the comparison would fail.
    for (const char* title : {"A much longer first title for the page", "Short"}) {
        openPublish();
        in<QLineEdit>("txtTitle")->setText(QString::fromLatin1(title));
        press("cmdOK");
        ASSERT_TRUE(closed());
    }
    EXPECT_EQ(TempFolder::read(folder.file("terms.htm")),
              expectedPage({"Short", "lightgray", "black", false}, 1));
}

TEST_F(PublishDialogTest, TheBoldTermsBoxChangesNothingTheSettingDecides)
{
    startWithFruit();
    struct Case {
        std::int16_t setting;
        bool ticked;
    };
    // The box is set against the setting in each case: ticked for 0 and 2, unticked for 1. The
    // value 2 shows that just 1 means bold, for the box as well as for the page.
    for (const Case c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
        // Set before the dialog opens, because the box takes its first state from the setting.
        app.settings.BoldTerms = c.setting;
        openPublish();
        EXPECT_EQ(in<QCheckBox>("chkBoldTerms")->isChecked(), c.setting == 1);
        in<QCheckBox>("chkBoldTerms")->setChecked(c.ticked);
        press("cmdOK");
        ASSERT_TRUE(closed());
        const QByteArray page = TempFolder::read(folder.file("terms.htm"));
        EXPECT_EQ(page, expectedPage({"Title", "lightgray", "black", false}, c.setting))
            << c.setting;
        // expectedPage receives the same setting, so the comparison above cannot tell which values
        // give bold terms. This literal check does.
        EXPECT_EQ(page.contains("<b>cherry</b>"), c.setting == 1) << c.setting;
    }
}

TEST_F(PublishDialogTest, ComingBackResetsTheChoicesButKeepsTheTypedTexts)
{
    startWithFruit();
    // mauve is not among the ten listed colours and teal is, so both a foreign name and a listed
    // one have to come back from the settings.
    app.settings.BGColor = QStringLiteral("mauve");
    app.settings.TextColor = QStringLiteral("teal");
    app.settings.BoldTerms = 0;
    openPublish();
    in<QLineEdit>("txtTitle")->setText(QStringLiteral("Typed title"));
    name(QStringLiteral("typed.htm"));
    in<QRadioButton>("optCat")->setChecked(true);
    in<QCheckBox>("chkBoldTerms")->setChecked(true);
    in<QComboBox>("cbxBGColor")->setEditText(QStringLiteral("red"));
    in<QComboBox>("cbxTextColor")->setCurrentIndex(0);
    in<QRadioButton>("optDefinition")->setChecked(true);

    // Every control changed above now differs from its setting or default. Activating the dialog
    // again reloads the choices, while the title and file name are left alone.
    visitMainWindow();
    EXPECT_TRUE(in<QRadioButton>("optTerm")->isChecked());
    EXPECT_FALSE(in<QRadioButton>("optCat")->isChecked());
    EXPECT_FALSE(in<QCheckBox>("chkBoldTerms")->isChecked());
    EXPECT_EQ(in<QComboBox>("cbxBGColor")->currentText(), "mauve") << "kept though not listed";
    EXPECT_EQ(in<QComboBox>("cbxTextColor")->currentText(), "teal");
    EXPECT_TRUE(in<QRadioButton>("optUnnumbered")->isChecked());
    EXPECT_EQ(in<QLineEdit>("txtTitle")->text(), "Typed title");
    EXPECT_EQ(in<QLineEdit>("txtPubFilename")->text(), "typed.htm");
}

TEST_F(PublishDialogTest, ThePubTypeSettingSelectsItsListFormEvenWhenGreyed)
{
    startWithFruit();
    openPublish();
    // The match is exact and case-sensitive: NUM and UNNUM pick their own options, and DEF, "num",
    // the empty text and unknown words all end at the definition list.
    const std::pair<const char*, const char*> types[] = {
        {"NUM", "optNumbered"},   {"UNNUM", "optUnnumbered"}, {"DEF", "optDefinition"},
        {"num", "optDefinition"}, {"", "optDefinition"},      {"BULLET", "optDefinition"},
    };
    for (auto [type, option] : types) {
        app.settings.PubType = QString::fromLatin1(type);
        // Calls the activation handler directly, so the table does not depend on the window
        // system. The NUM case further down goes through a real change of activation.
        dialog->formActivate();
        for (const char* each : {"optNumbered", "optUnnumbered", "optDefinition"})
            EXPECT_EQ(in<QRadioButton>(each)->isChecked(), qstrcmp(each, option) == 0)
                << type << " " << each;
    }
    app.settings.PubType = QStringLiteral("NUM");
    visitMainWindow();
    EXPECT_TRUE(in<QRadioButton>("optNumbered")->isChecked());
    EXPECT_FALSE(in<QRadioButton>("optNumbered")->isEnabled());
    press("cmdOK");
    ASSERT_TRUE(closed());
    // The list form chosen by PubType has no effect on the page, even with the numbered option
    // selected.
    EXPECT_TRUE(TempFolder::read(folder.file("terms.htm")).contains("<dl>"))
        << "the page is a definition list all the same";
}

TEST_F(PublishDialogTest, EachColourListHoldsTheTenNamesOnceInOrder)
{
    startWithFruit();
    openPublish();
    // Opening, this direct call and the visit each activate the dialog. fillColorList adds to what
    // a box already holds, so the names would appear several times if the lists were filled again
    // without being emptied.
    dialog->formActivate();
    visitMainWindow();
    const QStringList expected = {"black", "blue",    "gray", "green", "lightgray",
                                  "red",   "skyblue", "teal", "white", "yellow"};
    for (const char* colour : {"cbxBGColor", "cbxTextColor"}) {
        auto* box = in<QComboBox>(colour);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        EXPECT_EQ(items, expected) << colour;
    }
}

TEST(ColourList, FillingAddsTheTenNamesSortedToWhatTheBoxHolds)
{
    QComboBox box;
    box.addItem(QStringLiteral("mauve"));
    fillColorList(box);
    fillColorList(box);
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    // Two fills and the item from before make 21 entries: each of the ten names twice and mauve
    // once, sorted in between lightgray and red.
    QStringList expected = colorListNames() + colorListNames() + QStringList{"mauve"};
    expected.sort();
    EXPECT_EQ(items, expected);
    // Written out by hand, so the order is checked without relying on colorListNames().
    EXPECT_EQ(items.mid(0, 4), (QStringList{"black", "black", "blue", "blue"}));
}

TEST_F(PublishDialogTest, AfterARunTheSetStandsOnTheRecordTheMainWindowShows)
{
    startWithFruit();
    click("cmdNext");
    ASSERT_EQ(shownTerm(), "banana");
    // By category first and by term last, so that the final run decides the order the set is left
    // in.
    for (const bool byCategory : {true, false}) {
        openPublish();
        in<QRadioButton>(byCategory ? "optCat" : "optTerm")->setChecked(true);
        press("cmdOK");
        ASSERT_TRUE(closed());
        EXPECT_EQ(currentTerm(), "banana") << byCategory;
        EXPECT_EQ(shownTerm(), "banana") << byCategory;
        EXPECT_EQ(text("txtNote"), "Long and \"yellow\".");
    }
    // The set is whole and in order afterwards: moving on shows the next term.
    click("cmdNext");
    // Cherry follows banana by term. In natural order it would be apple, and by category zucchini,
    // so the shown term tells which order the set is in.
    EXPECT_EQ(shownTerm(), "cherry");
}

// The first page by term after the window opens is sorted by term in
// either style, though the window's set is in natural order; the set keeps
// that order and its record.
TEST_F(PublishDialogTest, APageByTermFromAFreshWindowIsSortedAndLeavesTheSetAsItWas)
{
    startWithFruit();
    click("cmdNext");
    ASSERT_EQ(shownTerm(), "banana");
    for (const bool modern : {false, true}) {
        openPublish();
        name(QStringLiteral("sorted.htm"));
        ASSERT_TRUE(in<QRadioButton>("optTerm")->isChecked());
        in<QCheckBox>("chkModernPage")->setChecked(modern);
        press("cmdOK");
        ASSERT_TRUE(closed());
        const QString page = QString::fromUtf8(TempFolder::read(folder.file("sorted.htm")));
        // Collects where each definition starts on the page, in the order expected by term.
        // Definitions are used because the terms also stand in the links at the top. Double quotes
        // in a note reach the page as single ones, as in 'yellow'.
        std::vector<qsizetype> at;
        for (const char* note :
             {"<dd>Round.", "<dd>Long and 'yellow'.", "<dd>Small and red.", "<dd>Green."})
            at.push_back(page.indexOf(QString::fromLatin1(note)));
        // indexOf gives -1 for a missing text, and a leading -1 would still pass as sorted, so
        // missing ones are ruled out first.
        EXPECT_EQ(std::count(at.begin(), at.end(), -1), 0) << modern;
        EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << modern << page.toStdString();
        if (!modern) {
            EXPECT_TRUE(page.contains("<a href=\"#apple\">apple</a> | \r\n"
                                      "<a href=\"#banana\">banana</a> | \r\n"
                                      "<a href=\"#cherry\">cherry</a> | \r\n"
                                      "<a href=\"#zucchini\">zucchini</a>\r\n"));
        }
        // An empty order text means natural order. Sorting the page must not leave the window's
        // set sorted.
        EXPECT_EQ(app.noteSet.order().text(), "") << modern;
        EXPECT_EQ(currentTerm(), "banana") << modern;
        EXPECT_EQ(shownTerm(), "banana") << modern;
    }
    // Still in natural order: after banana comes apple.
    click("cmdNext");
    EXPECT_EQ(shownTerm(), "apple");
}

// A run puts the set back on the shown record itself, whatever its term
// says: a term retyped and not saved, or a term that another record shares,
// must not send the next Save or Print to another record.
TEST_F(PublishDialogTest, ASaveAfterARunWritesTheShownRecordWhateverItsTerm)
{
    struct Case {
        const char* name;
        std::vector<RawRecord> records;
        int moves;            // Next presses from the first record to the one to edit
        const char* expected; // every record after the Save
    };
    // Two moves lead to the third record in both cases. In the second, the first and third records
    // share the term "twin", so a search by term would stop at the first one and the Save would
    // change the wrong definition.
    const std::vector<Case> cases = {
        {"retyped term", Fruit, 2,
         "cherry:Small and red.|banana:Long and \"yellow\".|apple renamed:Round.|"
         "zucchini:Green."},
        {"shared term",
         {{"twin", "first twin", {}, "B", "", 0, 0, "2026-01-05", "2027-01-05"},
          {"other", "between", {}, "A", "", 0, 0, "2026-01-05", "2027-01-05"},
          {"twin", "second twin", {}, "C", "", 0, 0, "2026-01-05", "2027-01-05"}},
         2,
         "twin:first twin|other:between|twin renamed:second twin"},
    };
    int run = 0;
    for (const Case& c : cases) {
        for (const bool byCategory : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byCategory ? ", by category" : ", by term"));
            // The Save alters the glossary, so each of the four passes gets a new file,
            // glossary1.mdb to glossary4.mdb.
            restartWith(QStringLiteral("glossary%1.mdb").arg(++run), c.records);
            for (int i = 0; i < c.moves; ++i)
                click("cmdNext");
            // Read before typing, because shownTerm() gives the changed text afterwards.
            const QString term = shownTerm();
            type("txtSDesc", term + " renamed");

            openPublish();
            in<QRadioButton>(byCategory ? "optCat" : "optTerm")->setChecked(true);
            press("cmdOK");
            ASSERT_TRUE(closed());

            click("cmdPrint");
            // Print comes before the Save, so the record still carries its stored term, and a set
            // left on another record would show here without any data being changed.
            EXPECT_EQ(lastPrintedTerm(), term) << "Print prints the shown record";
            click("cmdUpdate");
            EXPECT_EQ(allRecords(), c.expected) << "only the shown record changed";
            EXPECT_EQ(shownTerm(), term + " renamed");
        }
    }
}

TEST_F(PublishDialogTest, AMissingFolderIsReportedAndTheDialogStaysOpen)
{
    startWithFruit();
    click("cmdNext");
    openPublish();
    // A choice other than the default, so that a reset of the dialog by the failed run would be
    // noticed.
    in<QRadioButton>("optCat")->setChecked(true);
    const QStringList before = folderFiles();
    // The name passes the check for text before a full stop, so the failure comes from opening the
    // file.
    name(QStringLiteral("missing/page.htm"));
    press("cmdOK");
    ASSERT_EQ(messageTexts().size(), 1u);
    EXPECT_TRUE(messageTexts()[0].startsWith("The page was not written.\n"))
        << messageTexts()[0].toStdString();
    EXPECT_TRUE(messageTexts()[0].contains("missing")) << "the reason names the file";
    // The failed run leaves no partial or temporary file behind.
    EXPECT_EQ(folderFiles(), before);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(in<QRadioButton>("optCat")->isChecked()) << "the choices stay";
    EXPECT_EQ(currentTerm(), "banana") << "the set was not moved";
    // The shown record must still be open for editing, as it was before the run.
    EXPECT_EQ(app.noteSet.editMode(), RecordSet::EditMode::Editing);

    // The same dialog is used again after the failure. Sorting by category is still chosen, so the
    // expected page has true for it.
    name(QStringLiteral("page.htm"));
    press("cmdOK");
    EXPECT_TRUE(closed());
    EXPECT_EQ(TempFolder::read(folder.file("page.htm")),
              expectedPage({"Title", "lightgray", "black", true}, 1));
}

TEST_F(PublishDialogTest, ARunThatFailsMidwayKeepsTheOldPageAndPutsTheSetBack)
{
    startWithFruit();
    click("cmdNext");
    const QByteArray old = "the old page\r\n";
    folder.write("terms.htm", old);
    openPublish();
    in<QRadioButton>("optCat")->setChecked(true);
    // Another program takes the table away after the set was opened: the
    // set sorted by category cannot be made.
    execSql(folder.file("terms.mdb"), "ALTER TABLE TPNote RENAME TO Gone");
    press("cmdOK");
    // The missing table is met twice, once when the page is made and once when the window's set is
    // put back, and each failure gives its own message.
    ASSERT_EQ(messageTexts().size(), 2u);
    EXPECT_TRUE(messageTexts()[0].startsWith("The page was not written.\n"))
        << messageTexts()[0].toStdString();
    EXPECT_TRUE(messageTexts()[0].contains("TPNote")) << "the reason is given";
    EXPECT_TRUE(messageTexts()[1].startsWith("Error: ")) << "putting the set back failed too";
    // The old page survives byte for byte, since the run failed before anything was put in its
    // place.
    EXPECT_EQ(TempFolder::read(folder.file("terms.htm")), old);
    EXPECT_TRUE(dialog->isVisible());
    // Written out in full, this shows that the broken run left no temporary file.
    EXPECT_EQ(folderFiles(), (QStringList{"dexil.ini", "terms.htm", "terms.mdb"}));

    // With the table back, the same dialog can finish the job, and that run also brings the set
    // back to banana.
    execSql(folder.file("terms.mdb"), "ALTER TABLE Gone RENAME TO TPNote");
    messages = FakeMessageService();
    press("cmdOK");
    EXPECT_EQ(messageTexts(), std::vector<QString>{FruitDone});
    EXPECT_EQ(currentTerm(), "banana");
}

TEST_F(PublishDialogTest, CancelAndEscWriteNothing)
{
    startWithFruit();
    const QByteArray old = "the old page\r\n";
    folder.write("terms.htm", old);
    const QStringList before = folderFiles();
    // Escape is sent to a text box, not to the dialog, since that is where the focus is while
    // typing.
    const std::function<void()> cancels[] = {
        [this] { press("cmdCancel"); },
        [this] { QTest::keyClick(in<QLineEdit>("txtTitle"), Qt::Key_Escape); },
    };
    for (const auto& cancel : cancels) {
        openPublish();
        in<QLineEdit>("txtTitle")->setText(QStringLiteral("Changed"));
        cancel();
        EXPECT_TRUE(closed());
        EXPECT_EQ(TempFolder::read(folder.file("terms.htm")), old);
        EXPECT_EQ(folderFiles(), before);
        EXPECT_TRUE(messages.messages().empty());
        // Cherry is the first record, where the set stood before the dialog was opened.
        EXPECT_EQ(currentTerm(), "cherry");
    }
}

TEST_F(PublishDialogTest, TheDoneMessageSaysWhatWasLeftOutAndWhy)
{
    // Varies just the don't-publish flag and the expiry date, the two values that decide whether a
    // record is published. An empty QVariant stands for a value that is missing in the database.
    const auto row = [](const char* term, QVariant pubFlag, QVariant expireDate) {
        return RawRecord{
            term, "x", {}, "Cat", "", std::move(pubFlag), 0, "2026-01-05", std::move(expireDate)};
    };
    // "old" expires on 2026-12-22, the day the fixture's clock shows, and counts as expired
    // already. "imported too" lacks both values but is counted once, as never reviewed, so the
    // reasons add up to the total: 1 + 1 + 2 + 1 = 5.
    restartWith(QStringLiteral("mixed.mdb"), {
                                                 row("kept", 0, "2027-01-05"),
                                                 row("hidden", 1, "2027-01-05"),
                                                 row("old", 0, "2026-12-22"),
                                                 row("imported", {}, "2027-01-05"),
                                                 row("imported too", {}, {}),
                                                 row("undated", 0, {}),
                                             });
    openPublish();
    press("cmdOK");
    EXPECT_EQ(messageTexts(), std::vector<QString>{"Done writing HTML file.\n"
                                                   "\n"
                                                   "Records published: 1 of 6\n"
                                                   "Left out: 5\n"
                                                   "  marked don't publish: 1\n"
                                                   "  expired: 1\n"
                                                   "  never reviewed (no don't-publish flag): 2\n"
                                                   "  no expiry date: 1"});
    EXPECT_TRUE(closed());
    EXPECT_EQ(currentTerm(), "kept") << "the count moves no record of the main window";
}

TEST_F(PublishDialogTest, EnterInATextBoxPressesOk)
{
    startWithFruit();
    openPublish();
    name(QStringLiteral("entered.htm"));
    // The key goes to the title box. cmdOK is the dialog's default button, so Return reaches it
    // from there.
    QTest::keyClick(in<QLineEdit>("txtTitle"), Qt::Key_Return);
    EXPECT_EQ(messageTexts(), std::vector<QString>{FruitDone});
    EXPECT_TRUE(QFile::exists(folder.file("entered.htm")));
    EXPECT_TRUE(closed());
}

TEST_F(PublishDialogTest, TheMenuOpensOneDialogThatLeavesTheMainWindowUsable)
{
    startWithFruit();
    auto* publish = window->findChild<QAction*>("mnuPublish");
    ASSERT_NE(publish, nullptr);
    EXPECT_TRUE(publish->isEnabled());
    openPublish();
    // Keeps hold of the first dialog, so the later checks can tell that the menu brought this one
    // forward and made no other.
    QPointer<frmPublish> first = dialog;
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    in<QLineEdit>("txtTitle")->setText(QStringLiteral("Typed"));

    // The main window still works while the dialog is open.
    window->activateWindow();
    ASSERT_TRUE(becomesActive(window.get()));
    click("cmdNext");
    EXPECT_EQ(shownTerm(), "banana");

    // Triggers the action directly, leaving the fixture's dialog pointer on the first dialog,
    // whose typed title is then read back.
    publish->trigger();
    EXPECT_TRUE(becomesActive(first));
    // findChildren counts hidden dialogs as well, so a second one that was made but not shown
    // would be noticed.
    EXPECT_EQ(window->findChildren<frmPublish*>().size(), 1);
    EXPECT_EQ(in<QLineEdit>("txtTitle")->text(), "Typed") << "the same dialog came forward";

    press("cmdCancel");
    ASSERT_TRUE(closed());
    openPublish();
    EXPECT_EQ(window->findChildren<frmPublish*>().size(), 1);
    EXPECT_EQ(in<QLineEdit>("txtTitle")->text(), "Title") << "a fresh dialog";
}

TEST_F(PublishDialogTest, ClosingItsOwnMessageKeepsTheChoicesMade)
{
    startWithFruit();
    // A real message box is needed here: it takes the activation from the dialog and gives it
    // back, which the recording fake does not do.
    QtMessageService boxes(nullptr, QStringLiteral("Dexil v1.1"));
    Session shared{{boxes, files, help, clock, printer}, folder.path()};
    // No glossary is opened in this session, so the base name is set by hand.
    shared.dbBaseName = QStringLiteral("terms");
    frmPublish own(shared, window.get());
    // The service is needed to build the session, and the session to build the dialog, so the
    // dialog can become the boxes' parent only now.
    boxes.setParent(&own);
    own.show();
    own.activateWindow();
    ASSERT_TRUE(becomesActive(&own));
    own.findChild<QRadioButton*>("optCat")->setChecked(true);
    own.findChild<QComboBox*>("cbxBGColor")->setEditText(QStringLiteral("red"));
    // Without a full stop the name is refused, which brings up the message and keeps the dialog
    // open.
    own.findChild<QLineEdit*>("txtPubFilename")->setText(QStringLiteral("nameless"));

    QString shown;
    bool dialogLeft = false;
    // cmdOKClick does not return until its box is closed. The second function therefore runs while
    // the box is open and has to press its button, or the call would never end.
    const bool boxSeen = whileModalIsOpen<QMessageBox>([&] { own.cmdOKClick(); },
                                                       [&](QMessageBox& box) {
                                                           shown = box.text();
                                                           // Proves that the box really became active.
                                                           // Otherwise the dialog would never have lost the
                                                           // activation, and the checks that follow would pass
                                                           // without testing anything.
                                                           dialogLeft = becomesActive(&box);
                                                           box.button(QMessageBox::Ok)->click();
                                                       });
    ASSERT_TRUE(boxSeen);
    EXPECT_EQ(shown, "You need a publish filename.");
    ASSERT_TRUE(dialogLeft) << "the box took the activation from the dialog";
    // The window system hands the activation back to the dialog.
    own.activateWindow();
    ASSERT_TRUE(becomesActive(&own));
    // The same return of activation that resets the choices after a visit to another window must
    // leave them alone when it was the dialog's own message that took it.
    EXPECT_TRUE(own.findChild<QRadioButton*>("optCat")->isChecked());
    EXPECT_EQ(own.findChild<QComboBox*>("cbxBGColor")->currentText(), "red");

    // Coming back from another window does reset them.
    window->activateWindow();
    ASSERT_TRUE(becomesActive(window.get()));
    own.activateWindow();
    ASSERT_TRUE(becomesActive(&own));
    EXPECT_TRUE(own.findChild<QRadioButton*>("optTerm")->isChecked());
    // Back to the session's default background. This also shows that sparing the choices applied
    // to the message alone and did not switch the reset off for good.
    EXPECT_EQ(own.findChild<QComboBox*>("cbxBGColor")->currentText(), "lightgray");
}

} // namespace
