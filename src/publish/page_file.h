#pragma once

#include "page_style.h"
#include "page_writer.h"
#include "platform/dexil_error.h"
#include "platform/line_file.h"

#include <QString>
#include <optional>

namespace dexil {

// The page's file: written beside its place and put there by commit(), so
// the old page stays as it was until the new one is whole.
class PageFile final : public LineSink {
public:
    explicit PageFile(const QString& path);

    // Opens the file for writing; the DiskError when it cannot be.
    std::optional<DexilError> open();
    // Appends the line and CR LF as UTF-8; a failed write throws a DexilError.
    void writeLine(QStringView line) override;
    void writeUtf8Line(QByteArrayView line) override;
    void writeUtf8Lines(QByteArrayView lines) override;
    // Beside the page.
    std::unique_ptr<SpillFile> spill() const override;
    // Replaces the old page with the new one; the DiskError when it cannot.
    std::optional<DexilError> commit();
    // Drops what was written; the old page stays.
    void cancel();

private:
    [[noreturn]] void failWrite();
    LineFile file_;
};

// Why the page of `database` cannot be written to `path`: a FileInUse error
// whose text the user reads, or nothing when it can. Refused: the glossary itself, and what a page
// must never replace (a folder, a FIFO, a device, a socket, a link that leads nowhere, a SQLite
// database such as another glossary or the template).
std::optional<DexilError> pageTargetProblem(const QString& path, const Database& database);

// The publishing run behind the publish dialog and dexil-cli: opens the
// file, writes the page and puts it in place. On failure the old file is
// untouched and the error is returned; none means the page is in place.
// `report`, when given, then holds what the page published and left out.
// The modern page takes its language from the default locale and needs no
// badge picture beside it.
std::optional<DexilError> publishPage(const QString& path, const Database& database,
                                      RecordSet& noteSet, const PageOptions& options,
                                      const PageContext& context, PublishReport* report = nullptr,
                                      PageStyle style = PageStyle::Designed);

} // namespace dexil
