#include "fake_message_service.h"
#include "glossary_fixture.h"
#include "records/record_transfer.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <map>

using namespace dexil;
using dexil::test::RawRecord;

namespace {

class FakeRecordView final : public RecordView {
public:
    QString boxText(RecordBox box) const override
    {
        auto found = boxes.find(box);
        return found == boxes.end() ? QString() : found->second;
    }
    void setBoxText(RecordBox box, const QString& text) override { boxes[box] = text; }
    int checkValue(RecordCheck check) const override { return checks.at(check); }
    void setCheckValue(RecordCheck check, int value) override { checks[check] = value; }

    std::map<RecordBox, QString> boxes;
    std::map<RecordCheck, int> checks{{RecordCheck::PubFlag, Unchecked},
                                      {RecordCheck::New, Unchecked}};
};

class RecordTransferTest : public ::testing::Test {
protected:
    void open(const std::vector<RawRecord>& rows)
    {
        test::makeGlossary(path, rows);
        db = Database::open(path);
        set = db.openRecordSet(QStringLiteral("TPNote"));
    }
    test::TempFolder folder;
    QString path = folder.file("t.mdb");
    Database db;
    RecordSet set;
    FakeRecordView view;
    test::FakeMessageService messages;
};

TEST_F(RecordTransferTest, ShowRecordFillsEveryFieldInRecordForm)
{
    open({{"abacus", "a frame", "notes", "tools", "old", 1, 0, "1997-03-05 10:00:00",
           "2001-01-05"}});
    Show_Record(set, view, messages);
    EXPECT_EQ(view.boxes[RecordBox::SDesc], "abacus");
    EXPECT_EQ(view.boxes[RecordBox::Note], "a frame");
    EXPECT_EQ(view.boxes[RecordBox::Log], "notes");
    EXPECT_EQ(view.boxes[RecordBox::Cat], "tools");
    EXPECT_EQ(view.boxes[RecordBox::SubCat], "old");
    EXPECT_EQ(view.checks[RecordCheck::PubFlag], Checked);
    EXPECT_EQ(view.checks[RecordCheck::New], Unchecked);
    EXPECT_EQ(view.boxes[RecordBox::EntryDate], "3/5/1997");
    EXPECT_EQ(view.boxes[RecordBox::ExpDate], "1/5/2001");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(RecordTransferTest, EmptyFieldsShowEmptyBoxesSilently)
{
    open({{}});
    view.boxes[RecordBox::EntryDate] = "stale";
    view.boxes[RecordBox::ExpDate] = "stale";
    view.checks[RecordCheck::PubFlag] = Checked;
    Show_Record(set, view, messages);
    for (auto& [box, text] : view.boxes)
        EXPECT_EQ(text, "") << int(box);
    EXPECT_EQ(view.checks[RecordCheck::PubFlag], Unchecked);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(RecordTransferTest, AnUnreadableFieldIsReportedAndTheOthersStillShow)
{
    open({{"odd", "text", {}, {}, {}, "maybe", 1, "next tuesday", "2001-01-05"}});
    Show_Record(set, view, messages);
    ASSERT_EQ(messages.messages().size(), 2u);
    EXPECT_TRUE(messages.messages()[0].text.startsWith("Error: 13 "));
    EXPECT_TRUE(messages.messages()[0].text.contains("\nKey: odd\n"));
    EXPECT_TRUE(messages.messages()[1].text.contains("next tuesday"));
    EXPECT_EQ(view.boxes[RecordBox::EntryDate], "");
    EXPECT_EQ(view.boxes[RecordBox::ExpDate], "1/5/2001");
    EXPECT_EQ(view.checks[RecordCheck::New], Checked);
    EXPECT_EQ(view.boxes[RecordBox::Note], "text");
}

TEST_F(RecordTransferTest, WithoutACurrentRecordNothingChanges)
{
    open({});
    view.boxes[RecordBox::SDesc] = "kept";
    Show_Record(set, view, messages);
    Show_Record(RecordSet(), view, messages);
    EXPECT_EQ(view.boxes[RecordBox::SDesc], "kept");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(RecordTransferTest, StoreRecordWritesTheFieldsAndAnyCheckedStateIsYes)
{
    open({{"old"}});
    set.startEdit();
    view.boxes = {{RecordBox::SDesc, "new term"},
                  {RecordBox::Note, "def"},
                  {RecordBox::Log, ""},
                  {RecordBox::Cat, "c"},
                  {RecordBox::SubCat, "s"},
                  {RecordBox::EntryDate, "3/1/1997"},
                  {RecordBox::ExpDate, "1997-05-30"}};
    view.checks = {{RecordCheck::PubFlag, Unchecked}, {RecordCheck::New, Greyed}};
    Store_Record(set, view);
    set.commit();
    EXPECT_EQ(test::querySql(path, "SELECT ShortDesc || '|' || Note830 || '|' || Log || '|' || "
                                   "PubFlag || '|' || NewFlag || '|' || EntryDate || '|' || "
                                   "ExpireDate FROM TPNote"),
              "new term|def||0|1|1997-03-01 00:00:00|1997-05-30 00:00:00");
}

TEST_F(RecordTransferTest, StoreRecordStopsAtTheFirstFailure)
{
    open({{"old"}});
    set.startEdit();
    view.boxes = {{RecordBox::SDesc, "x"}, {RecordBox::EntryDate, "not a date"}};
    try {
        Store_Record(set, view);
        FAIL();
    } catch (const StoreError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::TypeMismatch);
    }
    EXPECT_EQ(set.text(u"ShortDesc"), "x") << "the steps before the failure were written";
    EXPECT_EQ(set.text(u"ExpireDate"), "");
}

TEST_F(RecordTransferTest, ClearFieldsLeavesANewRecordsState)
{
    view.boxes[RecordBox::Note] = "x";
    view.checks[RecordCheck::PubFlag] = Checked;
    Clear_Fields(view);
    EXPECT_EQ(view.boxes.size(), 7u);
    for (auto& [box, text] : view.boxes)
        EXPECT_EQ(text, "");
    EXPECT_EQ(view.checks[RecordCheck::PubFlag], Unchecked);
    EXPECT_EQ(view.checks[RecordCheck::New], Checked);
}

} // namespace
