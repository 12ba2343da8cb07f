/*
 * Gives a test a scratch folder whose files are written and read as raw bytes. A folder or file
 * that cannot be made throws, which fails the test at its setup, while read returns empty bytes.
 */
#include "temp_folder.h"

#include <QFile>
#include <stdexcept>

namespace dexil::test {

TempFolder::TempFolder()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString TempFolder::write(const QString& name, const QByteArray& bytes) const
{
    const QString path = file(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
    return path;
}

QByteArray TempFolder::read(const QString& path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace dexil::test
