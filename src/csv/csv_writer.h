#pragma once

#include "platform/save_file.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringView>
#include <span>
#include <string>

namespace dexil {

// Appends one CSV field to `out` in UTF-8: in double quotes, its quotes
// doubled, when it holds a comma, a semicolon, a quote or a line break;
// as it is otherwise.
void appendCsvField(QByteArray& out, QStringView field);

// The same for a field already in UTF-8; the marks that call for quotes are
// ASCII, so the bytes are those the text form writes.
void appendCsvField(QByteArray& out, QByteArrayView utf8Field);

// Appends a record: its fields separated by commas, ended by CR LF.
void appendCsvRecord(QByteArray& out, std::span<const QString> fields);
void appendCsvRecord(QByteArray& out, std::span<const std::string> utf8Fields);

// A CSV file written a record at a time, in blocks, beside its place and put
// there by commit(), so the old file stays as it was until the new one is
// whole. It goes only over a regular file that is not a SQLite database, or
// to a new name.
class CsvWriter {
public:
    explicit CsvWriter(const QString& path);

    // False with the reason in errorString().
    bool open();
    bool writeRecord(std::span<const QString> fields);
    bool writeRecord(std::span<const std::string> utf8Fields);
    // Records already made by appendCsvRecord.
    bool writeRecords(QByteArrayView records);
    bool commit();
    // Drops what was written; the old file stays.
    void cancel();
    QString errorString() const { return error_.isEmpty() ? file_.errorString() : error_; }

private:
    bool flush();

    QString path_;
    QSaveFile file_;
    WritebackHint writeback_;
    QByteArray buffer_;
    QString error_;
};

} // namespace dexil
