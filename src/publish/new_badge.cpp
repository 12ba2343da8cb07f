#include "new_badge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dexil {

namespace {

// A GIF89a with a four-colour palette (red, white, two unused blacks), its
// one image LZW-coded. The white pixels spell NEW, rows 2 to 8:
//   ....X....X..XXXXX..X.....X....
//   ....XX...X..X......X.....X....
//   ....X.X..X..X......X..X..X....
//   ....X..X.X..XXXX...X..X..X....
//   ....X...XX..X......X.X.X.X....
//   ....X....X..X......XX...XX....
//   ....X....X..XXXXX..X.....X....
constexpr unsigned char Badge[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x1E, 0x00, 0x0C, 0x00, 0xF1, 0x00, 0x00, 0xCC, 0x00,
    0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
    0x1E, 0x00, 0x0C, 0x00, 0x00, 0x02, 0x30, 0x84, 0x8F, 0xA9, 0xCB, 0xED, 0x1D, 0x50, 0x04,
    0xA1, 0x56, 0x33, 0x4F, 0x4E, 0x17, 0x7B, 0x0E, 0x2E, 0xD1, 0x44, 0x2A, 0x25, 0xC5, 0x94,
    0xA4, 0xA5, 0x7D, 0x9B, 0xA4, 0x9D, 0xF0, 0x88, 0x8A, 0x70, 0x2D, 0x65, 0x9D, 0x79, 0x5B,
    0xDD, 0xFB, 0x7A, 0x08, 0x87, 0xC4, 0xA2, 0x91, 0x51, 0x00, 0x00, 0x3B};

} // namespace

QByteArrayView newBadgeGif()
{
    return QByteArrayView(reinterpret_cast<const char*>(Badge), sizeof Badge);
}

bool placeNewBadge(const QString& pagePath)
{
    const QString path = QFileInfo(pagePath).dir().filePath(QString::fromLatin1(NewBadgeName));
    // Whatever has the name (a link that leads nowhere included) is kept.
    const QFileInfo there(path);
    if (there.isSymLink() || there.exists())
        return true;
    // Made only as a new file, so one that appeared meanwhile is not replaced.
    QFile file(path);
    const QByteArrayView bytes = newBadgeGif();
    if (!file.open(QIODevice::NewOnly))
        return false;
    const bool whole = file.write(bytes.data(), bytes.size()) == bytes.size() && file.flush();
    file.close();
    if (whole && file.error() == QFileDevice::NoError)
        return true;
    // Only the file made here is removed.
    file.remove();
    return false;
}

} // namespace dexil
