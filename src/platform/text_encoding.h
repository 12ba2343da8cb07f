#pragma once

#include <QByteArrayView>
#include <QString>

namespace dexil {

// True when `bytes` are well-formed UTF-8: no overlong forms, surrogates or
// code points above U+10FFFF, and no sequence cut short.
bool isValidUtf8(QByteArrayView bytes);

// The characters (code points) of well-formed UTF-8: every byte but the
// continuation ones.
qsizetype utf8Characters(QByteArrayView utf8);

// Windows-1252 bytes as text, one character for each byte. The five codes
// that Windows-1252 leaves unused keep their C1 value.
QString decodeWindows1252(QByteArrayView bytes);

} // namespace dexil
