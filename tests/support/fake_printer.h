#pragma once

#include "platform/printer.h"

#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace dexil::test {

// A printer that keeps every line with the type it was printed in and the
// page it landed on, and the jobs it finished or dropped.
class FakePrinter final : public Printer {
public:
    struct Line {
        QString text;
        QString fontName;
        int fontSize = 0;
        bool bold = false;
        int page = 0;
        bool operator==(const Line&) const = default;
    };

    void setFontName(const QString& name) override { fontName_ = name; }
    void setFontSize(int points) override { fontSize_ = points; }
    void setBold(bool bold) override { bold_ = bold; }

    void printLine(QStringView line) override
    {
        if (failAtLine_ && lines_.size() == *failAtLine_)
            throw std::runtime_error("the printer failed");
        lines_.push_back({line.toString(), fontName_, fontSize_, bold_, page_});
    }
    void newPage() override
    {
        pageBreaks_.push_back(lines_.size());
        ++page_;
    }
    int page() const override { return page_; }

    std::optional<DexilError> endJob() override
    {
        page_ = 1;
        if (!endError_.isEmpty())
            return DexilError(ErrorNumber::DiskError, endError_, QStringLiteral("Dexil.Print"));
        ++endedJobs_;
        return std::nullopt;
    }
    void abortJob() override
    {
        page_ = 1;
        ++abortedJobs_;
    }

    QString endedInFile() const override { return endedInFile_; }

    // The jobs that end from now on count as written to this file.
    void endInFile(const QString& path) { endedInFile_ = path; }
    // The next endJob fails with this text.
    void failEndingWith(const QString& text) { endError_ = text; }
    // Printing the line with this index (counted from 0) throws.
    void failAtLine(std::size_t index) { failAtLine_ = index; }

    const std::vector<Line>& lines() const { return lines_; }
    std::vector<QString> texts() const
    {
        std::vector<QString> texts;
        for (const Line& line : lines_)
            texts.push_back(line.text);
        return texts;
    }
    // For each new page, the number of lines printed before it.
    const std::vector<std::size_t>& pageBreaks() const { return pageBreaks_; }
    int endedJobs() const { return endedJobs_; }
    int abortedJobs() const { return abortedJobs_; }

private:
    QString endedInFile_;
    QString fontName_;
    int fontSize_ = 0;
    bool bold_ = false;
    int page_ = 1;
    std::vector<Line> lines_;
    std::vector<std::size_t> pageBreaks_;
    int endedJobs_ = 0;
    int abortedJobs_ = 0;
    QString endError_;
    std::optional<std::size_t> failAtLine_;
};

} // namespace dexil::test
