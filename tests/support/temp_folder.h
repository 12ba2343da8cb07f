#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace dexil::test {

// A scratch folder for one test; removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder();

    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

    // Writes bytes to a file in the folder and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;
    static QByteArray read(const QString& path);

private:
    QTemporaryDir dir_;
};

} // namespace dexil::test
