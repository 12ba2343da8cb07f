#pragma once

#include <QByteArrayView>
#include <QSaveFile>

namespace dexil {

// Opens a file written beside its place and renamed by commit(), without Qt's
// write buffer. QSaveFile::commit() reports success even when flushing that
// buffer failed (on a full disk, say), and then puts an empty or cut file in
// place of the old one; unbuffered, every write reports its own failure
// before anything is committed.
bool openForSaving(QSaveFile& file);

// Writes all of `bytes`. A short write is retried with the rest, so that a
// failure leaves its reason in the file's errorString(). False when not all
// of it was written.
bool writeAll(QSaveFile& file, QByteArrayView bytes);

// A file being saved is made safe on the disk when it is committed, and a
// file of hundreds of megabytes would then wait for all of it at once: the
// disk is set to work on each part as it is written, so the commit waits
// only for the last. Only a hint: a failure here changes nothing.
class WritebackHint {
public:
    // `bytes` more were written to the file.
    void written(const QSaveFile& file, qint64 bytes);
    // The file starts again from nothing.
    void reset() { written_ = writtenBack_ = 0; }

private:
    qint64 written_ = 0;     // bytes given to the file
    qint64 writtenBack_ = 0; // of them, those the disk was set to work on
};

// Whether two names reach one file (through links, "..", a relative name);
// false when either does not exist.
bool sameFile(const QString& a, const QString& b);

} // namespace dexil
