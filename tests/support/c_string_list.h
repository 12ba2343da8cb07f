#pragma once

#include <QFile>
#include <QStringList>
#include <string>
#include <vector>

namespace dexil::test {

// Texts as posix_spawn takes its arguments and environment: held here in
// the file system's encoding, with data() pointing at them and ending in a
// null pointer.
class CStringList {
public:
    explicit CStringList(const QStringList& texts)
    {
        for (const QString& text : texts)
            strings_.push_back(QFile::encodeName(text).toStdString());
        for (std::string& text : strings_)
            pointers_.push_back(text.data());
        pointers_.push_back(nullptr);
    }
    CStringList(const CStringList&) = delete;
    CStringList& operator=(const CStringList&) = delete;

    char* const* data() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

} // namespace dexil::test
