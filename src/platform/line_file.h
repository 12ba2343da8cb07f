#pragma once

#include "save_file.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringEncoder>
#include <QStringView>

namespace dexil {

// A text file written a line at a time: each line in UTF-8, ended by CR LF,
// gathered into blocks. A NUL character is left out, so the file never holds
// a zero byte. It is written beside its place and put there by
// commit(), so the old file stays as it was until the new one is whole.
// It goes only over a regular file that is not a SQLite database, or to a
// new name: anything else there is refused at open() and at commit().
class LineFile {
public:
    explicit LineFile(const QString& path);

    const QString& path() const { return path_; }
    // The reason of the last failure.
    QString errorString() const { return error_.isEmpty() ? file_.errorString() : error_; }

    bool open();
    bool writeLine(QStringView line);
    // The same for a line already in UTF-8.
    bool writeUtf8Line(QByteArrayView line);
    // Whole lines already in UTF-8, each ended by CR LF.
    bool writeUtf8Lines(QByteArrayView lines);
    // Replaces the old file with the new one.
    bool commit();
    // Drops what was written; the old file stays.
    void cancel();

private:
    bool flush();
    bool writeOut(QByteArrayView bytes);
    bool refuseUnfitTarget();

    QString path_;
    QSaveFile file_;
    QByteArray buffer_;
    QStringEncoder encoder_;
    QString error_;
    WritebackHint writeback_;
};

} // namespace dexil
