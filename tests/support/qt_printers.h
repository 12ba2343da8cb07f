#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <ostream>

// GoogleTest finds these by the argument's namespace, so they live beside
// Qt's types; they make failures show texts and bytes readably, with line
// ends and other control bytes escaped.

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            *os << "\\n";
        else if (c == '\r')
            *os << "\\r";
        else if (c == '"' || c == '\\')
            *os << '\\' << c;
        else if (byte < 0x20 || byte == 0x7F)
            *os << "\\x"
                << "0123456789abcdef"[byte >> 4] << "0123456789abcdef"[byte & 0xF];
        else
            *os << c;
    }
    *os << '"';
}

inline void PrintTo(const QString& text, std::ostream* os)
{
    PrintTo(text.toUtf8(), os);
}

inline void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            *os << ", ";
        PrintTo(texts.at(i), os);
    }
    *os << '}';
}

inline void PrintTo(const QDate& date, std::ostream* os)
{
    *os << (date.isValid() ? date.toString(Qt::ISODate).toStdString() : "invalid date");
}

inline void PrintTo(const QDateTime& date, std::ostream* os)
{
    *os << (date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString()
                           : "invalid date and time");
}
