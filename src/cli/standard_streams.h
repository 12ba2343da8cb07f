#pragma once

#include <QString>
#include <optional>

namespace dexil {

// "-" in place of a file name: the list is read from the standard input, the
// page or the print file written to the standard output.
inline bool isStandardStream(const QString& name)
{
    return name == u"-";
}

// Writes the whole file at `path` to the open descriptor `fd`, as it is, a
// block at a time. Nothing when every byte was written; otherwise the
// system's reason (a full disk, a pipe whose reader has gone).
std::optional<QString> copyFileToDescriptor(const QString& path, int fd);

// Reads `fd` to its end into a new file at `path`. Nothing on success;
// otherwise the reason.
std::optional<QString> copyDescriptorToFile(int fd, const QString& path);

} // namespace dexil
