// The record printer's wrapping: the input is a text, an indent and a width.
// Every printed line starts with the indent and six blanks and holds at most
// the allowed number of characters (code points: 60 for the first piece, the
// width after it); no
// character is lost but at a break, and never a letter, digit or other
// character of a word.

#include "fake_clock.h"
#include "fake_printer.h"
#include "fuzz_check.h"
#include "platform/text_cut.h"
#include "print/record_printer.h"
#include "settings/settings.h"

#include <algorithm>
#include <fuzzer/FuzzedDataProvider.h>

using namespace dexil;

namespace {

constexpr qsizetype FirstPieceLength = 60;

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate() || c == u',' || c == u'\'' ||
           c == u'.';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const int indent = input.ConsumeIntegralInRange(-2, 30);
    const int width = input.ConsumeIntegralInRange(-2, 200);
    const bool utf16 = input.ConsumeBool();
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    // UTF-16 as it stands reaches halves of surrogate pairs without their other half.
    const QString text =
        utf16 ? QString(reinterpret_cast<const QChar*>(bytes.data()), qsizetype(bytes.size() / 2))
              : QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));

    Settings settings;
    settings.PrintToFile = 0;
    settings.PageBreak = 0;
    test::FakeClock clock(QDateTime(QDate(2026, 12, 22), QTime(10, 0)));
    test::FakePrinter paper;
    RecordPrinter printer(
        settings, clock, &paper, [] { return QStringLiteral("Dexil"); },
        [] { return QStringLiteral("terms.mdb"); });
    printer.printWrapped(text, indent, width);

    const qsizetype lead = std::max(indent, 0) + 6;
    const qsizetype later = std::min<qsizetype>(std::max(width, 1), characterCount(text));
    const QString blanks(lead, u' ');
    QString printed;
    bool first = true;
    for (const test::FakePrinter::Line& line : paper.lines()) {
        FUZZ_CHECK(line.text.startsWith(blanks), fuzz::shown(line.text));
        const QString piece = line.text.mid(lead);
        const qsizetype allowed = first ? FirstPieceLength : later;
        FUZZ_CHECK(characterCount(piece) <= allowed, fuzz::shown(line.text));
        FUZZ_CHECK(!piece.contains(u'\n') && !piece.endsWith(u'\r'), fuzz::shown(line.text));
        printed += piece;
        first = false;
    }
    FUZZ_CHECK(printer.failure().isEmpty());
    FUZZ_CHECK(printer.wrapBuffer().isEmpty());
    FUZZ_CHECK(text.isEmpty() == paper.lines().empty());
    FUZZ_CHECK(qsizetype(paper.lines().size()) <= text.size());
    FUZZ_CHECK(fuzz::isSubsequence(printed, text, [](QChar c) { return !isWordChar(c); }),
               fuzz::shown(text) + QStringLiteral(" printed ") + fuzz::shown(printed));
    // A line drops at most its break character or line feed, and the
    // carriage returns at its end.
    const qsizetype dropped =
        (text.size() - text.count(u'\r')) - (printed.size() - printed.count(u'\r'));
    FUZZ_CHECK(dropped <= qsizetype(paper.lines().size()));
    return 0;
}
