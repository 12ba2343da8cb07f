#include "dialog_fixture.h"
#include "dialogs/about_box.h"
#include "dialogs/create_dialog.h"
#include "dialogs/key_picker.h"
#include "dialogs/message_window.h"
#include "dialogs/prefs_dialog.h"
#include "platform/widgets/twips.h"
#include "print/reports_window.h"
#include "publish/publish_dialog.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>

using namespace dexil;
using namespace dexil::test;

namespace {

// A caption as it is drawn: an access-key "&" is not, a doubled one is one.
QString shown(const QString& caption, bool mnemonic = true)
{
    if (!mnemonic)
        return caption;
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text;
}

// The room a label leaves for its text in one line.
int labelRoom(const QLabel& label, const QFontMetrics& metrics)
{
    int room = label.contentsRect().width() - 2 * label.margin();
    if (label.indent() > 0)
        room -= label.indent();
    else if (label.indent() < 0 && label.frameWidth() > 0)
        room -= metrics.horizontalAdvance(u'x') / 2;
    return room;
}

// The room a button leaves for its caption, as its style lays it out: beside
// the indicator of a check box or option button, within a push button's frame.
int buttonRoom(const QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QRadioButton*>(&button))
        contents = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<const QCheckBox*>(&button))
        contents = QStyle::SE_CheckBoxContents;
    return button.style()->subElementRect(contents, &option, &button).width();
}

int lineEditRoom(const QLineEdit& box)
{
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.lineWidth = box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const QRect inside = box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box);
    // The line edit keeps two pixels free at either end of its text.
    return inside.width() - box.textMargins().left() - box.textMargins().right() - 2 * 2;
}

// The captions, labels and box texts of a window that do not fit their
// controls, each with its text, the width it needs and the width it has.
std::vector<std::string> clipped(QWidget& window)
{
    // Texts set just before are laid out once the events are through.
    QCoreApplication::processEvents();
    std::vector<std::string> found;
    const auto note = [&found](const QWidget& control, const QString& text, int needs, int has) {
        if (needs > has)
            found.push_back(control.objectName().toStdString() + " \"" + text.toStdString() +
                            "\" needs " + std::to_string(needs) + " has " + std::to_string(has));
    };
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (control->window() != &window || !control->isVisibleTo(&window))
            continue;
        const QFontMetrics metrics(control->font());
        if (auto* label = qobject_cast<QLabel*>(control)) {
            const QString text = shown(label->text(), label->buddy() != nullptr);
            if (text.isEmpty())
                continue;
            const int room = labelRoom(*label, metrics);
            if (!label->wordWrap()) {
                note(*label, text, metrics.horizontalAdvance(text), room);
                continue;
            }
            // A wrapped label must hold its longest word in a line, and all
            // its lines in its height.
            for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
                note(*label, word, metrics.horizontalAdvance(word), room);
            const QRect lines = metrics.boundingRect(QRect(0, 0, room, 100000),
                                                     Qt::TextWordWrap | label->alignment(), text);
            if (lines.height() > label->contentsRect().height())
                found.push_back(label->objectName().toStdString() + " \"" + text.toStdString() +
                                "\" needs height " + std::to_string(lines.height()));
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            const QString text = shown(button->text());
            if (!text.isEmpty())
                note(*button, text, metrics.horizontalAdvance(text), buttonRoom(*button));
        } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
            if (!box->text().isEmpty())
                note(*box, box->text(), metrics.horizontalAdvance(box->displayText()),
                     lineEditRoom(*box));
        }
    }
    return found;
}

// A record of the kind the window shows every day: short texts, both dates.
const std::vector<RawRecord> Sample = {
    {"photosynthesis", "How plants make sugar from light.", "Seen in the textbook.", "Biology",
     "Plants", 0, 1, "2026-11-30 00:00:00", "2027-12-28 00:00:00"},
    {"osmosis",
     "Water through a membrane.",
     {},
     "Biology",
     "Cells",
     0,
     0,
     "2026-01-05 00:00:00",
     {}},
};

struct LocaleCase {
    const char* name;
    QLocale locale;
};

class CaptionsFitTest : public DialogTest, public ::testing::WithParamInterface<LocaleCase> {
protected:
    void expectFits(QWidget* shownWindow, const char* which)
    {
        ASSERT_NE(shownWindow, nullptr) << which;
        for (const std::string& problem : clipped(*shownWindow))
            ADD_FAILURE() << which << " in " << GetParam().name << ": " << problem;
    }
};

TEST_P(CaptionsFitTest, EveryWindowHoldsItsCaptionsWhole)
{
    QLocale::setDefault(GetParam().locale);
    // Eleven records: the count shows a two-digit number.
    std::vector<RawRecord> rows = Sample;
    for (int i = 0; i < 9; ++i)
        rows.push_back({QStringLiteral("term %1").arg(i)});
    makeGlossary(folder.file("terms.mdb"), rows);
    lastFilename(QStringLiteral("terms.mdb"));
    // A date whose day and month take the most room.
    clock.setNow(QDateTime(QDate(2026, 12, 23), QTime(10, 30)));
    ASSERT_TRUE(start());
    ASSERT_EQ(text("txtSDesc"), "photosynthesis");
    expectFits(window.get(), "main window");

    expectFits(openFromMenu<frmPrefs>("mnuPrefs"), "preferences");
    expectFits(openFromMenu<frmPublish>("mnuPublish"), "publish dialog");
    expectFits(openFromMenu<frmTPReports>("mnuReports"), "reports window");
    expectFits(openFromMenu<frmCreate>("mnuCreate"), "new-database dialog");
    expectFits(openFromMenu<frmAbout>("mnuAbout"), "about box");

    auto* picker = new frmSearch(
        app, [this](const QString& key) { window->showPickedRecord(key); },
        [this] { return window->mayLeaveShownRecord(); }, window.get());
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->show();
    expectFits(picker, "key picker");

    frmMsg& message = window->messageWindow();
    message.setMessage(QStringLiteral("Please wait..."));
    message.show();
    expectFits(&message, "message window");
}

// The type is the installed one, and a caption grown to fit keeps its place
// and height: only its width changes, and only to the right.
TEST_F(DialogTest, GrownCaptionsKeepTheirPlaceInTheInstalledType)
{
    startWith({"abacus"});
    EXPECT_EQ(QFontInfo(window->font()).family(), "Liberation Sans");
    EXPECT_EQ(window->font().pointSizeF(), 8);
    auto* prefs = openFromMenu<frmPrefs>("mnuPrefs");
    ASSERT_NE(prefs, nullptr);
    // The date's designed width holds no year.
    auto* date = find<QLabel>("lblDate");
    const QRect designed = twipsRect(*window, 0, 75, 585, 195);
    EXPECT_EQ(date->pos(), designed.topLeft());
    EXPECT_EQ(date->height(), designed.height());
    EXPECT_GT(date->width(), designed.width());
    // A caption that fits keeps its designed place and size.
    EXPECT_EQ(in<QRadioButton>(prefs, "optUnnumbered")->geometry(),
              twipsRect(*prefs, 75, 2550, 2565, 315));

    // A longer text later grows the label again.
    auto* count = find<QLabel>("lblreccount");
    count->setText(QStringLiteral("1234567 records"));
    QCoreApplication::processEvents();
    EXPECT_GE(count->width(),
              QFontMetrics(count->font()).horizontalAdvance(QStringLiteral("1234567 records")));
}

INSTANTIATE_TEST_SUITE_P(Locales, CaptionsFitTest,
                         ::testing::Values(LocaleCase{"C", QLocale::c()},
                                           LocaleCase{"en_US", QLocale(QStringLiteral("en_US"))},
                                           LocaleCase{"en_GB", QLocale(QStringLiteral("en_GB"))}),
                         [](const auto& locale) { return std::string(locale.param.name); });

} // namespace
