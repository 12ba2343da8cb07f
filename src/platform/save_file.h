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

// Whether two names reach one file (through links, "..", a relative name);
// false when either does not exist.
bool sameFile(const QString& a, const QString& b);

} // namespace dexil
