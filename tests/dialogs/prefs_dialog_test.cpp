/*
 * Opens the preferences dialog through the main window's menu, works its controls and compares the
 * result with app.settings and the settings file. The dialog fills its controls from app.settings
 * when it opens, so tests that need unusual values write them there after the start and before
 * open(). OK stores the controls into app.settings, Save also writes dexil.ini, and Cancel, Escape
 * or closing the window stores nothing. Since a successful OK or Save closes the dialog, a test
 * that goes on must call open() again, and the helpers look up each control afresh in the current
 * dialog.
 */
#include "dialog_fixture.h"
#include "dialogs/prefs_dialog.h"
#include "platform/private_profile.h"
#include "platform/widgets/twips.h"
#include "qt_printers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace dexil;
using namespace dexil::test;

namespace {

const QString SameColours = "WARNING: your background and text colors are the same. You will "
                            "not be able to read your page.";

class PrefsDialogTest : public DialogTest {
protected:
    // Going through the menu command means that a call while the dialog is open returns the same
    // one, and a call after it closed returns a new one.
    frmPrefs* open()
    {
        dialog = openFromMenu<frmPrefs>("mnuPrefs");
        return dialog;
    }
    template <typename W> W* control(const char* name) const { return in<W>(dialog, name); }
    QCheckBox* check(const char* name) const { return control<QCheckBox>(name); }
    QLineEdit* box(const char* name) const { return control<QLineEdit>(name); }
    QComboBox* colours(const char* name) const { return control<QComboBox>(name); }
    QRadioButton* option(const char* name) const { return control<QRadioButton>(name); }
    void ok() { press(dialog, "cmdOK"); }
    bool closed() { return unloaded(dialog); }
    QString ini() const { return folder.file("dexil.ini"); }

    // Turns null when the dialog is deleted, so a test can ask after pressing a button whether the
    // dialog is still there.
    QPointer<frmPrefs> dialog;
};

TEST_F(PrefsDialogTest, TheDefaultsShowAsDesigned)
{
    startWith({"abacus"});
    ASSERT_TRUE(open());
    EXPECT_EQ(dialog->windowTitle(), "Default Preferences");
    EXPECT_EQ(check("chkSmall")->checkState(), Qt::Unchecked);
    EXPECT_EQ(check("chkPrintToFile")->checkState(), Qt::Unchecked);
    EXPECT_FALSE(box("txtFilename")->isEnabled());
    EXPECT_EQ(box("txtFilename")->text(), "dexil.prt");
    EXPECT_EQ(box("txtDefExpDays")->text(), "90");
    EXPECT_EQ(check("chkBoldTerms")->checkState(), Qt::Checked);
    EXPECT_EQ(colours("cbxBGColor")->currentText(), "lightgray");
    EXPECT_EQ(colours("cbxTextColor")->currentText(), "black");
    // The stored style is shown as chosen although its button is disabled. Of the three styles,
    // just the definition list can be clicked.
    EXPECT_TRUE(option("optUnnumbered")->isChecked());
    EXPECT_FALSE(option("optUnnumbered")->isEnabled());
    EXPECT_FALSE(option("optNumbered")->isEnabled());
    EXPECT_TRUE(option("optDefinition")->isEnabled());
    EXPECT_EQ(colours("cbxBGColor")->count(), 10);
    EXPECT_EQ(dialog->focusWidget(), check("chkSmall"));
    EXPECT_TRUE(messages.messages().empty()) << "opening shows no colour warning";
}

TEST_F(PrefsDialogTest, EveryControlHasItsCaptionPlaceAndTabOrder)
{
    startWith({"abacus"});
    ASSERT_TRUE(open());
    // Places and sizes are in twips, 1440 to the inch. At 96 dots per inch a pixel is 15 twips, so
    // chkSmall would lie at (5, 10) and measure 116 by 21 pixels.
    const struct {
        const char* name;
        const char* caption;
        int left, top, width, height;
    } designs[] = {
        {"chkSmall", "Print s&mall print?", 75, 150, 1740, 315},
        {"chkPrintToFile", "Print to &file?", 75, 450, 1440, 315},
        {"txtFilename", "", 1875, 450, 2790, 315},
        {"Label4", "Publishing Preferences", 1785, 1350, 1995, 270},
        {"Label3", "Default Expire Da&ys:", 75, 1875, 1815, 315},
        {"txtDefExpDays", "", 2100, 1875, 690, 315},
        {"chkBoldTerms", "&Bold terms?", 3825, 1875, 1365, 315},
        {"optNumbered", "Publish as &numbered list", 75, 2250, 2415, 315},
        {"optUnnumbered", "Publish as &unnumbered list", 75, 2550, 2565, 315},
        {"optDefinition", "Publish as d&efinition list", 75, 2850, 2340, 315},
        {"Label1", "Back&ground", 2700, 2325, 1065, 315},
        {"cbxBGColor", "", 3825, 2325, 1740, 315},
        {"Label5", "Te&xt Color", 2775, 2775, 990, 315},
        {"cbxTextColor", "", 3825, 2775, 1740, 315},
        {"cmdOK", "&Ok", 4650, 4050, 750, 390},
        {"cmdSave", "&Save", 4650, 4500, 750, 390},
        {"cmdCancel", "&Cancel", 4650, 4950, 750, 390},
    };
    for (const auto& design : designs) {
        auto* widget = control<QWidget>(design.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(),
                  twipsRect(*dialog, design.left, design.top, design.width, design.height))
            << design.name;
        // Stays empty for text boxes and combo boxes, which are neither buttons nor labels; their
        // rows in the table have an empty caption to match.
        QString caption;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            caption = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            caption = label->text();
        EXPECT_EQ(caption, design.caption) << design.name;
    }
    EXPECT_EQ(control<QFrame>("Line1")->frameShape(), QFrame::HLine);
    EXPECT_EQ(control<QLabel>("Label3")->buddy(), box("txtDefExpDays"));
    EXPECT_EQ(control<QLabel>("Label1")->buddy(), colours("cbxBGColor"));
    EXPECT_EQ(control<QLabel>("Label5")->buddy(), colours("cbxTextColor"));
    EXPECT_TRUE(control<QPushButton>("cmdSave")->isDefault());

    QStringList order;
    QWidget* widget = check("chkSmall");
    // Thirteen is the number of controls in the table without its four labels. A new control that
    // takes focus must be added to this count and to the expected order.
    for (int i = 0; i < 13; ++i) {
        order << widget->objectName();
        // The focus chain also runs through labels and through unnamed widgets such as those Qt
        // creates inside a combo box. These are skipped, while disabled controls stay in the
        // order.
        do
            widget = widget->nextInFocusChain();
        while (widget->objectName().isEmpty() || widget->focusPolicy() == Qt::NoFocus);
    }
    EXPECT_EQ(order,
              (QStringList{"chkSmall", "chkPrintToFile", "txtFilename", "txtDefExpDays",
                           "optNumbered", "optUnnumbered", "optDefinition", "cmdSave", "cmdCancel",
                           "chkBoldTerms", "cmdOK", "cbxBGColor", "cbxTextColor"}));
}

TEST_F(PrefsDialogTest, ItIsPlacedFromTheSettingsAndMovingItChangesNone)
{
    settingsFile("[Layout]\nPrefLeft=300\nPrefTop=450\nPrefHeight=6600\nPrefWidth=6000\n"
                 "[Misc]\nLastFilename=terms.mdb\n");
    glossary("terms.mdb", {"abacus"});
    ASSERT_TRUE(start());
    ASSERT_TRUE(open());
    EXPECT_EQ(dialog->frame().left(), 300);
    EXPECT_EQ(dialog->frame().top(), 450);
    EXPECT_EQ(dialog->frame().height(), 6600);
    EXPECT_EQ(dialog->frame().width(), 6000);
    // frame() answers in the twips of the settings, frameGeometry() in pixels, so the settings are
    // converted before they are compared. At 96 dots per inch the corner (300, 450) becomes (20,
    // 30).
    EXPECT_EQ(dialog->frameGeometry().topLeft(),
              QPoint(twipsToPixelsX(*dialog, 300), twipsToPixelsY(*dialog, 450)));
    // Copied after opening, so the comparison covers just the move and OK. Were the new position
    // stored, the Layout values would differ.
    const Settings before = app.settings;
    dialog->move(dialog->pos() + QPoint(40, 30));
    ok();
    EXPECT_EQ(app.settings, before);
}

TEST_F(PrefsDialogTest, OkAtOnceChangesNothing)
{
    startWith({"abacus"});
    const Settings before = app.settings;
    ASSERT_TRUE(open());
    ok();
    EXPECT_TRUE(closed());
    EXPECT_EQ(app.settings, before);
    EXPECT_EQ(app.settings.PubType, "UNNUM");
}

TEST_F(PrefsDialogTest, DefinitionListIsStoredAndTheOtherStylesCannotBeChosenAgain)
{
    startWith({"abacus"});
    ASSERT_TRUE(open());
    QTest::mouseClick(option("optDefinition"), Qt::LeftButton);
    ok();
    EXPECT_TRUE(closed());
    EXPECT_EQ(app.settings.PubType, "DEF");

    ASSERT_TRUE(open());
    EXPECT_TRUE(option("optDefinition")->isChecked());
    // Both buttons are disabled, so the clicks do nothing and the definition list stays chosen.
    // Once stored, "DEF" cannot be changed back through the dialog.
    QTest::mouseClick(option("optNumbered"), Qt::LeftButton);
    QTest::mouseClick(option("optUnnumbered"), Qt::LeftButton);
    EXPECT_TRUE(option("optDefinition")->isChecked());
    ok();
    EXPECT_EQ(app.settings.PubType, "DEF");
}

TEST_F(PrefsDialogTest, NumberedListInTheSettingsIsShownAndKept)
{
    startWith({"abacus"});
    // The numbered style has to be put into the settings directly, because its button cannot be
    // clicked. OK must then keep the value it was given.
    app.settings.PubType = "NUM";
    ASSERT_TRUE(open());
    EXPECT_TRUE(option("optNumbered")->isChecked());
    ok();
    EXPECT_EQ(app.settings.PubType, "NUM");

    // A style the dialog does not know is shown as the definition list, and OK then replaces
    // "LIST" with "DEF" without the user having touched anything.
    app.settings.PubType = "LIST";
    ASSERT_TRUE(open());
    EXPECT_TRUE(option("optDefinition")->isChecked());
    ok();
    EXPECT_EQ(app.settings.PubType, "DEF");
}

TEST_F(PrefsDialogTest, PickingTheTextColourAsBackgroundWarnsAndOkStoresBoth)
{
    startWith({"abacus"});
    ASSERT_TRUE(open());
    // The text colour is black by default, so this pick makes the two equal. The message is a
    // warning only: the pick stands and OK stores it.
    pick(colours("cbxBGColor"), "black");
    EXPECT_EQ(messageTexts(), (std::vector<QString>{SameColours}));
    EXPECT_EQ(colours("cbxBGColor")->currentText(), "black");
    ok();
    EXPECT_EQ(app.settings.BGColor, "black");
    EXPECT_EQ(app.settings.TextColor, "black");
}

TEST_F(PrefsDialogTest, OnlyAPickOfDifferentColoursOrTypingGivesNoWarning)
{
    startWith({"abacus"});
    // With the default black text the colours are equal from the start, and opening must stay
    // silent about it.
    app.settings.BGColor = "black";
    ASSERT_TRUE(open());
    EXPECT_TRUE(messages.messages().empty()) << "equal colours from the settings";
    pick(colours("cbxTextColor"), "white");
    EXPECT_TRUE(messages.messages().empty());

    QLineEdit* typed = colours("cbxTextColor")->lineEdit();
    typed->selectAll();
    // Picking white made the colours differ; typing "black" makes them equal again. Leaving the
    // box by Tab must not start the comparison.
    QTest::keyClicks(typed, "black");
    QTest::keyClick(typed, Qt::Key_Tab);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(PrefsDialogTest, OnlyAPickFromTheListComparesTheColours)
{
    // The text colour is "black"; each way puts "black" into the background box.
    struct Way {
        const char* description;
        std::function<void(QComboBox&)> act;
        bool warns;
    };
    // Selecting the old text first makes the typed keys replace it instead of being added to it.
    const auto typeInto = [](QComboBox& colourBox, const char* text) {
        colourBox.setFocus(Qt::OtherFocusReason);
        colourBox.lineEdit()->selectAll();
        QTest::keyClicks(&colourBox, text);
    };
    const Way ways[] = {
        {"a pick with the mouse", [](QComboBox& b) { pick(&b, "black"); }, true},
        {"part of the name typed, then the entry picked",
         [&](QComboBox& b) {
             typeInto(b, "bl");
             pick(&b, "black");
         },
         true},
        {"the arrow key onto the entry",
         [&](QComboBox& b) {
             b.setFocus(Qt::OtherFocusReason);
             // Starts one row below "black" so that a single Up key lands on it. The list must
             // therefore have an entry after "black".
             b.setCurrentIndex(b.findText("black") + 1);
             QTest::keyClick(&b, Qt::Key_Up);
         },
         true},
        {"the name typed, then Tab",
         [&](QComboBox& b) {
             typeInto(b, "black");
             QTest::keyClick(&b, Qt::Key_Tab);
         },
         false},
        {"the name typed, then Tab, then the entry picked",
         [&](QComboBox& b) {
             // The box already reads "black" when the entry is picked, so the warning must follow
             // from the act of picking and not from a change of text.
             typeInto(b, "black");
             QTest::keyClick(&b, Qt::Key_Tab);
             pick(&b, "black");
         },
         true},
    };
    startWith({"abacus"});
    for (const Way& way : ways) {
        SCOPED_TRACE(way.description);
        // Messages pile up over the whole loop, so the count before each way marks where its own
        // begin. The first way starts at 0 and adds one warning, so the second starts at 1.
        const std::size_t shown = messages.messages().size();
        ASSERT_TRUE(open());
        ASSERT_EQ(colours("cbxTextColor")->currentText(), "black");
        way.act(*colours("cbxBGColor"));
        EXPECT_EQ(colours("cbxBGColor")->currentText(), "black");
        // Kept in a variable because begin() and end() below must belong to the same vector; two
        // calls could return two different ones.
        const std::vector<QString> texts = messageTexts();
        EXPECT_EQ(std::vector<QString>(texts.begin() + std::ptrdiff_t(shown), texts.end()),
                  way.warns ? std::vector<QString>{SameColours} : std::vector<QString>{});
        // Cancel keeps "black" out of the settings, so the next way again starts with unequal
        // colours.
        press(dialog, "cmdCancel");
        EXPECT_TRUE(closed());
    }
}

TEST_F(PrefsDialogTest, EnterAfterATypedListedColourPressesSaveWithoutAWarning)
{
    startWith({"abacus"});
    ASSERT_TRUE(open());
    QComboBox* background = colours("cbxBGColor");
    background->setFocus(Qt::OtherFocusReason);
    background->lineEdit()->selectAll();
    QTest::keyClicks(background, "black");
    // One key both ends the typing and presses the default button. The typed name has to be stored
    // in the settings and the file without the comparison that a pick brings.
    QTest::keyClick(background, Qt::Key_Return);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(closed()) << "Enter pressed Save, the default button";
    EXPECT_EQ(app.settings.BGColor, "black");
    EXPECT_EQ(readProfileString("Preferences", "BGColor", "", 99, ini()), "black");
}

TEST_F(PrefsDialogTest, ATypedColourNameIsStoredAsTypedCutTo15Characters)
{
    startWith({"abacus"});
    ASSERT_TRUE(open());
    QLineEdit* typed = colours("cbxBGColor")->lineEdit();
    typed->setFocus();
    typed->selectAll();
    QTest::keyClicks(typed, "navy");
    // Of the 23 characters the first 15 are kept, which cuts the last word but one to "col". The
    // shorter "navy" is stored whole, though it is not in the list.
    colours("cbxTextColor")->setEditText("a very long colour name");
    ok();
    EXPECT_EQ(app.settings.BGColor, "navy");
    EXPECT_EQ(app.settings.TextColor, "a very long col");
    EXPECT_EQ(colours("cbxBGColor")->findText("navy"), -1) << "the list does not grow";
}

TEST_F(PrefsDialogTest, PrintToFileEnablesTheFileNameWhichIsKeptAndStoredEitherWay)
{
    startWith({"abacus"});
    ASSERT_TRUE(open());
    QTest::mouseClick(check("chkPrintToFile"), Qt::LeftButton);
    EXPECT_TRUE(box("txtFilename")->isEnabled());
    box("txtFilename")->setText("out.prt");
    // The second click clears the box again. That disables the file name but neither empties it
    // nor keeps OK from storing it.
    QTest::mouseClick(check("chkPrintToFile"), Qt::LeftButton);
    EXPECT_FALSE(box("txtFilename")->isEnabled());
    EXPECT_EQ(box("txtFilename")->text(), "out.prt");
    ok();
    EXPECT_EQ(app.settings.PrintToFile, 0);
    EXPECT_EQ(app.settings.PrintFilename, "out.prt");

    ASSERT_TRUE(open());
    QTest::mouseClick(check("chkPrintToFile"), Qt::LeftButton);
    // The name is 40 characters long and 30 are stored, so the cut falls inside "characters" after
    // "cha".
    box("txtFilename")->setText("a print file name of forty characters...");
    ok();
    EXPECT_EQ(app.settings.PrintToFile, 1);
    EXPECT_EQ(app.settings.PrintFilename, "a print file name of forty cha");
}

TEST_F(PrefsDialogTest, ExpireDaysAreReadAsANumberAndRounded)
{
    startWith({"abacus"});
    const struct {
        const char* typed;
        // Blanks around the number are ignored. 12.5 becomes 12, the even neighbour, where
        // rounding halves up would give 13; 32767 is the highest number accepted.
        int stored;
    } cases[] = {{" 45 ", 45}, {"12.6", 13}, {"12.5", 12}, {"-7", -7}, {"32767", 32767}};
    for (const auto& c : cases) {
        ASSERT_TRUE(open());
        box("txtDefExpDays")->setText(c.typed);
        ok();
        EXPECT_TRUE(closed()) << c.typed;
        EXPECT_EQ(app.settings.DefExpDays, c.stored) << c.typed;
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(PrefsDialogTest, ExpireDaysThatAreNoNumberAreToldAndTheDialogStaysToCorrectThem)
{
    startWith({"abacus"});
    // Blanks alone are told as empty, just like no text at all. 32768 and -32769 lie one step
    // outside either end of the range, and the refused text is quoted as typed.
    const struct {
        const char* typed;
        const char* told;
    } cases[] = {
        {"", "Default Expire Days is empty. Type a number of days from -32768 to 32767."},
        {"  ", "Default Expire Days is empty. Type a number of days from -32768 to 32767."},
        {"ninety", "Default Expire Days must be a number of days from -32768 to 32767; "
                   "\"ninety\" is not."},
        {"32768", "Default Expire Days must be a number of days from -32768 to 32767; "
                  "\"32768\" is not."},
        {"-32769", "Default Expire Days must be a number of days from -32768 to 32767; "
                   "\"-32769\" is not."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const Settings before = app.settings;
        ASSERT_TRUE(open());
        // Every control is changed before the refused OK, so the checks below can tell which
        // values were stored before the days were read and which were not.
        QTest::mouseClick(check("chkSmall"), Qt::LeftButton);
        QTest::mouseClick(check("chkPrintToFile"), Qt::LeftButton);
        QTest::mouseClick(option("optDefinition"), Qt::LeftButton);
        QTest::mouseClick(check("chkBoldTerms"), Qt::LeftButton);
        colours("cbxBGColor")->setEditText("navy");
        box("txtFilename")->setText("other.prt");
        box("txtDefExpDays")->setText(c.typed);
        ok();
        ASSERT_EQ(messageTexts().back(), c.told);
        EXPECT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->focusWidget(), box("txtDefExpDays"));
        // The stores before the days are made; none after them.
        EXPECT_EQ(app.settings.PrintSmall, 1);
        EXPECT_EQ(app.settings.PrintToFile, 1);
        EXPECT_EQ(app.settings.PubType, "DEF");
        // A refusal leaves the settings partly stored. Changing the order in which the dialog
        // stores its values would move fields from one group of these checks to the other.
        EXPECT_EQ(app.settings.DefExpDays, before.DefExpDays);
        EXPECT_EQ(app.settings.BoldTerms, before.BoldTerms);
        EXPECT_EQ(app.settings.BGColor, before.BGColor);
        EXPECT_EQ(app.settings.PrintFilename, before.PrintFilename);

        // The controls still hold what was entered before the refusal, so correcting the days
        // alone is enough for the second OK to store "navy" too.
        box("txtDefExpDays")->setText("30");
        ok();
        EXPECT_TRUE(closed());
        EXPECT_EQ(app.settings.DefExpDays, 30);
        EXPECT_EQ(app.settings.BGColor, "navy");
        // The next round clicks the same check boxes and expects them to end up ticked. With
        // PrintSmall left at 1 the click would clear it instead, so the settings are put back.
        app.settings = before;
    }
}

TEST_F(PrefsDialogTest, SaveWritesTheSettingsFileAtOnceAndOkDoesNot)
{
    startWith({"abacus"});
    // Read after the start, so whatever the program wrote while starting is not taken for a change
    // made by the dialog.
    const QByteArray fileBefore = TempFolder::read(ini());
    ASSERT_TRUE(open());
    box("txtDefExpDays")->setText("30");
    ok();
    EXPECT_EQ(app.settings.DefExpDays, 30);
    EXPECT_EQ(TempFolder::read(ini()), fileBefore);

    ASSERT_TRUE(open());
    // Save checks the days as OK does, and on a refusal the dialog stays open and the file keeps
    // its bytes.
    box("txtDefExpDays")->setText("bad");
    press(dialog, "cmdSave");
    EXPECT_FALSE(dialog.isNull());
    EXPECT_EQ(TempFolder::read(ini()), fileBefore) << "a refused value writes nothing";

    box("txtDefExpDays")->setText("45");
    QTest::mouseClick(check("chkSmall"), Qt::LeftButton);
    press(dialog, "cmdSave");
    EXPECT_TRUE(closed());
    EXPECT_EQ(readProfileInt("Preferences", "DefExpDays", 0, ini()), 45);
    EXPECT_EQ(readProfileInt("Preferences", "PrintSmall", 0, ini()), 1);
    // Saving must leave the entries of other sections as they were, here the name of the last
    // glossary.
    EXPECT_EQ(readProfileString("Misc", "LastFilename", "", 99, ini()), "terms.mdb");
}

TEST_F(PrefsDialogTest, AGreyedSmallPrintSettingShowsGreyedAndOkStoresZero)
{
    settingsFile("[Preferences]\nPrintSmall=2\n[Misc]\nLastFilename=terms.mdb\n");
    glossary("terms.mdb", {"abacus"});
    ASSERT_TRUE(start());
    ASSERT_EQ(app.settings.PrintSmall, 2);
    ASSERT_TRUE(open());
    EXPECT_EQ(check("chkSmall")->checkState(), Qt::PartiallyChecked);
    ok();
    // A greyed box counts as not ticked when stored, so opening the dialog and pressing OK turns 2
    // into 0.
    EXPECT_EQ(app.settings.PrintSmall, 0);
}

TEST_F(PrefsDialogTest, OtherCheckValuesShowClearAndAClickOnlyTicksOrClears)
{
    startWith({"abacus"});
    // Neither 5 nor -1 is a known check state. Both show as clear, and OK then replaces them with
    // 0.
    app.settings.BoldTerms = 5;
    app.settings.PrintToFile = -1;
    app.settings.PrintSmall = 2;
    ASSERT_TRUE(open());
    EXPECT_EQ(check("chkBoldTerms")->checkState(), Qt::Unchecked);
    EXPECT_EQ(check("chkPrintToFile")->checkState(), Qt::Unchecked);
    EXPECT_FALSE(box("txtFilename")->isEnabled());
    // The clicks go from greyed to ticked, to clear, to ticked. A user can leave the greyed state
    // but not return to it, unlike Qt's usual cycle for a box with three states.
    QTest::mouseClick(check("chkSmall"), Qt::LeftButton);
    EXPECT_EQ(check("chkSmall")->checkState(), Qt::Checked);
    QTest::mouseClick(check("chkSmall"), Qt::LeftButton);
    EXPECT_EQ(check("chkSmall")->checkState(), Qt::Unchecked);
    QTest::mouseClick(check("chkSmall"), Qt::LeftButton);
    EXPECT_EQ(check("chkSmall")->checkState(), Qt::Checked);
    ok();
    EXPECT_EQ(app.settings.PrintSmall, 1);
    EXPECT_EQ(app.settings.BoldTerms, 0);
    EXPECT_EQ(app.settings.PrintToFile, 0);
}

TEST_F(PrefsDialogTest, CancelEscapeAndTheCloseBoxStoreNothing)
{
    startWith({"abacus"});
    const Settings before = app.settings;
    // The closers capture this and look up the dialog when they run, because each round of the
    // loop opens a new one.
    const std::function<void()> closers[] = {
        [this] { press(dialog, "cmdCancel"); },
        [this] { QTest::keyClick(box("txtDefExpDays"), Qt::Key_Escape); },
        [this] { dialog->close(); },
    };
    for (const auto& close : closers) {
        ASSERT_TRUE(open());
        QTest::mouseClick(check("chkSmall"), Qt::LeftButton);
        QTest::mouseClick(option("optDefinition"), Qt::LeftButton);
        box("txtDefExpDays")->setText("12");
        close();
        EXPECT_TRUE(closed());
        // Comparing the whole Settings value also catches a stray store of something that was not
        // changed here.
        EXPECT_EQ(app.settings, before);
    }
}

TEST_F(PrefsDialogTest, EnteringATextBoxSelectsItsWholeText)
{
    startWith({"abacus"});
    // Without this the file name box would be disabled and could not take the focus.
    app.settings.PrintToFile = 1;
    ASSERT_TRUE(open());
    for (const char* name : {"txtDefExpDays", "txtFilename"}) {
        QLineEdit* entered = box(name);
        // Any earlier selection is cleared first, so the one found below must come from entering
        // the box.
        entered->deselect();
        entered->setCursorPosition(0);
        entered->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(QTest::qWaitFor([entered] { return entered->hasSelectedText(); })) << name;
        EXPECT_EQ(entered->selectedText(), entered->text()) << name;
    }
}

TEST_F(PrefsDialogTest, ASecondPrefsCommandBringsTheOpenDialogForwardUnfilled)
{
    startWith({"abacus"});
    ASSERT_TRUE(open());
    frmPrefs* first = dialog;
    box("txtDefExpDays")->setText("77");
    // The main window is brought to the front first, so the second command finds the dialog open
    // but not active.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }));
    ASSERT_TRUE(open());
    EXPECT_EQ(dialog.data(), first);
    EXPECT_EQ(window->findChildren<frmPrefs*>().size(), 1);
    // The unsaved 77 shows that the second command did not fill the controls again from the
    // settings, which still hold 90.
    EXPECT_EQ(box("txtDefExpDays")->text(), "77");
    press(dialog, "cmdCancel");
    EXPECT_TRUE(closed());

    ASSERT_TRUE(open());
    EXPECT_NE(dialog.data(), nullptr);
    EXPECT_EQ(box("txtDefExpDays")->text(), "90") << "each opening starts from the settings";
}

} // namespace
