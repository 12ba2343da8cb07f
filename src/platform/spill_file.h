#pragma once

#include "dexil_error.h"

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>
#include <string>

namespace dexil {

// Bytes set aside while a long run makes them, to be read back once it
// has made the rest: a temporary file that no other program sees and that
// goes when this closes or the program ends, however it ends. It is made in
// the folder given, beside the output it serves, which has room for it.
// A failure to make, write or read it throws a DexilError whose text is
// `failure`, then the reason and a full stop, as the output it serves
// would have failed.
class SpillFile {
public:
    // Makes one when a store of bytes first needs it.
    using Maker = std::function<std::unique_ptr<SpillFile>()>;

    SpillFile(const QString& folder, QString failure, QString source);
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    void append(QByteArrayView bytes);
    // How many bytes were appended.
    qint64 size() const { return written_ + qint64(buffer_.size()); }
    // Copies `length` bytes from `offset` on into `out`.
    void read(qint64 offset, qint64 length, char* out);

private:
    void flush();
    void write(const char* data, size_t length);
    [[noreturn]] void fail(int error) const;

    QString failure_;
    QString source_;
    int fd_ = -1;
    qint64 written_ = 0; // bytes in the file; the rest wait in the buffer
    std::string buffer_;
};

} // namespace dexil
