#pragma once

// What the crash child does, step by step, shared with the tests that kill
// it: the tests work out from the child's last report what the files must
// hold, so both sides must agree on every step.

#include "records/fields.h"
#include "settings/settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <array>

namespace dexil::crash {

// --- The definition list ----------------------------------------------------

inline QString listTerm(qint64 i)
{
    return QStringLiteral("Term %1").arg(i);
}

inline QString listDefinition(qint64 i)
{
    return QStringLiteral("Definition of term %1, imported whole.").arg(i);
}

// A definition as the import stores it: the line end after it reads as one blank.
inline QString storedDefinition(qint64 i)
{
    return listDefinition(i) + u' ';
}

// A definition list of `count` entries numbered from 0, one entry a line.
inline QByteArray definitionList(qint64 count)
{
    QByteArray text = "<HTML><BODY>\r\n<DL>\r\n";
    text.reserve(count * 64 + 64);
    for (qint64 i = 0; i < count; ++i)
        text += "<DT>" + listTerm(i).toUtf8() + "<DD>" + listDefinition(i).toUtf8() + "\r\n";
    text += "</DL>\r\n</BODY></HTML>\r\n";
    return text;
}

// --- The Save loop ------------------------------------------------------------

// Records that exist before the first run; the loop edits them too.
inline constexpr int SeedRecords = 10;

inline QString seedTerm(int i)
{
    return QStringLiteral("seed %1").arg(i);
}

inline QString savedTerm(int run, int step)
{
    return QStringLiteral("run %1 step %2").arg(run).arg(step);
}

// One record as the record set reads it back.
struct RecordValues {
    std::array<QVariant, FieldCount> fields;

    QVariant& operator[](Field field) { return fields[fieldIndex(field)]; }
    const QVariant& operator[](Field field) const { return fields[fieldIndex(field)]; }
};

inline RecordValues seedRecord(int i)
{
    RecordValues record;
    record[Field::ShortDesc] = seedTerm(i);
    record[Field::Note830] = QStringLiteral("Seed record %1, made before any run.").arg(i);
    record[Field::Category] = QStringLiteral("seed");
    record[Field::PubFlag] = true;
    record[Field::NewFlag] = false;
    record[Field::EntryDate] = QDateTime(QDate(2025, 6, 1), QTime(9, 0));
    return record;
}

// One step of the loop: a new record, an edit of a record or a deletion.
struct SaveStep {
    enum class Kind { New, Edit, Delete };
    Kind kind = Kind::New;
    // The new record's term, or the term of the record edited or deleted.
    QString term;
    // The fields a new record or an edit writes.
    std::vector<std::pair<Field, QVariant>> values;
};

// Of each six steps four save a new record, one edits the record saved two
// steps before (or, every other time, a seed record) and one deletes the
// record saved four steps before. Every step is a commit of its own.
inline SaveStep saveStep(int run, int step)
{
    SaveStep s;
    const QString marker = QStringLiteral("run %1 step %2").arg(run).arg(step);
    switch (step % 6) {
    case 2:
        s.kind = SaveStep::Kind::Edit;
        s.term = step % 12 == 2 ? savedTerm(run, step - 2) : seedTerm((step / 12) % SeedRecords);
        s.values = {{Field::Note830, QStringLiteral("Edited at %1.").arg(marker)},
                    {Field::Log, QStringLiteral("edit %1").arg(marker)},
                    {Field::PubFlag, step % 4 == 0},
                    {Field::ExpireDate, QDateTime(QDate(2030, 1, 1).addDays(step), QTime(12, 0))}};
        break;
    case 5:
        s.kind = SaveStep::Kind::Delete;
        s.term = savedTerm(run, step - 4);
        break;
    default:
        s.kind = SaveStep::Kind::New;
        s.term = savedTerm(run, step);
        s.values = {
            {Field::ShortDesc, s.term},
            {Field::Note830, QStringLiteral("Saved at %1.").arg(marker)},
            {Field::Category, QStringLiteral("run %1").arg(run)},
            {Field::Subcategory, QStringLiteral("step %1").arg(step % 7)},
            {Field::PubFlag, step % 2 == 0},
            {Field::NewFlag, true},
            {Field::EntryDate, QDateTime(QDate(2026, 1, 1).addDays(step % 365), QTime(8, 30))}};
        break;
    }
    return s;
}

// --- The settings file --------------------------------------------------------

// Two complete sets of settings, every key different between them.
struct SettingsImage {
    Settings settings;
    int left = 0, top = 0, height = 0, width = 0;
    QString currentFile;
};

inline SettingsImage settingsA()
{
    SettingsImage image;
    Settings& s = image.settings;
    s.RptLeft = 100;
    s.RptTop = 200;
    s.RptHeight = 3000;
    s.RptWidth = 4000;
    s.PrefLeft = 110;
    s.PrefTop = 220;
    s.PrefHeight = 3300;
    s.PrefWidth = 4400;
    s.BGColor = QStringLiteral("navy");
    s.TextColor = QStringLiteral("white");
    s.PrintSmall = 0;
    s.PrintToFile = 1;
    s.PrintFilename = QStringLiteral("first.prt");
    s.PageBreak = 0;
    s.PubType = QStringLiteral("DEF");
    s.ItemsPerPage = QStringLiteral("25");
    s.DefExpDays = 30;
    s.BoldTerms = 1;
    image.left = 1000;
    image.top = 1100;
    image.height = 6000;
    image.width = 9000;
    image.currentFile = QStringLiteral("first glossary.mdb");
    s.LastFilename = image.currentFile;
    return image;
}

inline SettingsImage settingsB()
{
    SettingsImage image;
    Settings& s = image.settings;
    s.RptLeft = 120;
    s.RptTop = 950;
    s.RptHeight = 7500;
    s.RptWidth = 12000;
    s.PrefLeft = 3000;
    s.PrefTop = 3100;
    s.PrefHeight = 6200;
    s.PrefWidth = 5900;
    s.BGColor = QStringLiteral("lightyellow");
    s.TextColor = QStringLiteral("darkgreen");
    s.PrintSmall = 1;
    s.PrintToFile = 0;
    s.PrintFilename = QStringLiteral("the second print file.prt");
    s.PageBreak = 1;
    s.PubType = QStringLiteral("NUM");
    s.ItemsPerPage = QStringLiteral("200");
    s.DefExpDays = 365;
    s.BoldTerms = 0;
    image.left = 2500;
    image.top = 2600;
    image.height = 8100;
    image.width = 13000;
    image.currentFile = QStringLiteral("/home/someone/glossaries/the second one.mdb");
    s.LastFilename = image.currentFile;
    return image;
}

} // namespace dexil::crash
