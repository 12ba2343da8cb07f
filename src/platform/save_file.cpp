#include "save_file.h"

namespace dexil {

bool openForSaving(QSaveFile& file)
{
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool writeAll(QSaveFile& file, QByteArrayView bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qint64 written = file.write(bytes.data() + at, bytes.size() - at);
        if (written <= 0)
            return false;
        at += qsizetype(written);
    }
    return true;
}

} // namespace dexil
