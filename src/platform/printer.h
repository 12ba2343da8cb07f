#pragma once

#include "platform/dexil_error.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace dexil {

// A print target that takes a report line by line: the system printer, or
// the print file. A job begins with the first call after the previous job
// ended and lasts until endJob() or abortJob(); each job starts on page 1.
class Printer {
public:
    virtual ~Printer() = default;

    // The type of the lines printed from now on; a target without fonts
    // (a text file) ignores them.
    virtual void setFontName(const QString& name) = 0;
    virtual void setFontSize(int points) = 0;
    virtual void setBold(bool bold) = 0;

    // Prints one line below the previous one.
    virtual void printLine(QStringView line) = 0;
    // The next line begins a new page.
    virtual void newPage() = 0;
    // The number of the job's current page: 1 on its first page.
    virtual int page() const = 0;

    // Finishes the job (the document goes to the printer, the file into its
    // place). The failure, when that failed.
    virtual std::optional<DexilError> endJob() = 0;
    // Drops the job: nothing of it is printed or kept.
    virtual void abortJob() = 0;

    // The file the last job that ended went to in place of a printer (the
    // PDF file of a machine without one), for the message that it is done;
    // empty when it went to a printer.
    virtual QString endedInFile() const { return {}; }
};

} // namespace dexil
