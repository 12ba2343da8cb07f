#pragma once

#include "platform/line_file.h"
#include "platform/printer.h"

#include <QString>

namespace dexil {

// The print file as a print target: each line in UTF-8 followed by CR LF,
// trailing blanks and double quotes kept. Fonts mean nothing in a text
// file; a new page writes nothing but counts, so the page headers number
// the pages as the printer would. The file is written beside its place and
// put there by endJob(), so the old print file stays until the new one is
// whole. It replaces only a regular file that is not a SQLite database.
class PrintFile final : public Printer {
public:
    // `path` is used as given; a relative one is resolved by the caller.
    explicit PrintFile(const QString& path);

    // Opens the file for writing; the failure when it cannot be.
    std::optional<DexilError> open();

    void setFontName(const QString&) override {}
    void setFontSize(int) override {}
    void setBold(bool) override {}
    // A failed write throws a DexilError (DiskError).
    void printLine(QStringView line) override;
    // Lines already in UTF-8, each ended by CR LF, as the record printer's
    // fast way lays out a record of plain ASCII.
    void printUtf8Lines(QByteArrayView lines);
    void newPage() override { ++page_; }
    int page() const override { return page_; }
    // Replaces the old print file with the new one.
    std::optional<DexilError> endJob() override;
    // Drops what was written; the old print file stays.
    void abortJob() override;

private:
    [[noreturn]] void throwWriteFailure() const;

    LineFile file_;
    int page_ = 1;
};

} // namespace dexil
